#!/usr/bin/env bash
# scripts/run opens a paper of samples/ from its copy in build/run, made with its side files the
# first time only, so that what the program saved stays and the repository's paper is never
# written; a paper from elsewhere opens where it is; the program starts in the home folder; and
# a built tree is configured again only when scripts/configure's options changed. It runs here on
# a copy of the scripts in a repository of its own, with stand-ins for dpkg-query (everything
# installed), cmake (which logs what it was asked and makes a stand-in Tarsel) and Tarsel (which
# logs its folder and papers and saves by appending a line to each).
#   run_papers.sh REPOSITORY WORK_FOLDER
set -euo pipefail
source_repository=$1
rm -rf "$2"
mkdir -p "$2"
work=$(realpath "$2")
mkdir -p "$work/bin" "$work/home" "$work/elsewhere" "$work/repo/scripts" "$work/repo/samples"
cp "$source_repository/scripts/run" "$source_repository/scripts/configure" "$source_repository/scripts/deps" \
   "$work/repo/scripts/"
repo=$work/repo
printf 'vertical paper\n' > "$repo/samples/vertical_sample.xml"
printf 'picture\n' > "$repo/samples/vertical_sample-01.png"
printf 'object\n' > "$repo/samples/vertical_sample-02.bin"
printf 'horizontal paper\n' > "$repo/samples/sample_paper.xml"
printf 'a paper of her own\n' > "$work/elsewhere/own.xml"
chmod a-w "$repo/samples/"*

cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
printf 'install ok installed'
STUB
cat > "$work/bin/cmake" <<STUB
#!/usr/bin/env bash
echo "\$*" >> "$work/cmake.log"
if [[ "\$1" == -S ]]; then
  mkdir -p build/release/editor
  : > build/release/build.ninja
  cp "$work/tarsel" build/release/editor/Tarsel
fi
STUB
cat > "$work/tarsel" <<STUB
#!/usr/bin/env bash
echo "\$PWD \$*" >> "$work/tarsel.log"
for paper in "\$@"; do echo saved >> "\$paper"; done
STUB
chmod +x "$work/bin/"* "$work/tarsel"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One run of scripts/run from the folder given, with the arguments given.
run() {
  local folder=$1
  shift
  rm -f "$work/cmake.log" "$work/tarsel.log"
  (cd "$folder" && HOME="$work/home" PATH="$work/bin:$PATH" bash "${script:-$repo/scripts/run}" "$@" > /dev/null)
}
configured() { grep -q -- '^-S ' "$work/cmake.log"; }
opened() { cat "$work/tarsel.log"; }

# The first run configures, copies the sample with its side files and opens the copy in the home
# folder.
run "$repo" samples/vertical_sample.xml
configured || fail "the first run did not configure"
grep -q -- '--build build/release --target Tarsel' "$work/cmake.log" || fail "the first run did not build Tarsel"
[[ "$(opened)" == "$work/home $repo/build/run/vertical_sample.xml" ]] || fail "the first run opened: $(opened)"
for side in vertical_sample-01.png vertical_sample-02.bin; do
  cmp -s "$repo/samples/$side" "$repo/build/run/$side" || fail "the side file $side was not copied"
done
[[ "$(cat "$repo/samples/vertical_sample.xml")" == "vertical paper" ]] || fail "the repository's sample was written"

# A second run on the built tree configures nothing and opens the copy with what was saved in it.
run "$work/elsewhere" "$repo/samples/vertical_sample.xml"
configured && fail "a second run configured again"
[[ "$(opened)" == "$work/home $repo/build/run/vertical_sample.xml" ]] || fail "the second run opened: $(opened)"
copy=$(cat "$repo/build/run/vertical_sample.xml" 2> /dev/null || true)
[[ "$copy" == $'vertical paper\nsaved\nsaved' ]] || fail "the copy lost what was saved: $copy"
[[ "$(cat "$repo/samples/vertical_sample.xml")" == "vertical paper" ]] || fail "the repository's sample was written"

# Through a symbolic link to the repository, the sample is still known for one.
ln -s "$repo" "$work/link"
script="$work/link/scripts/run" run "$work/link" samples/vertical_sample.xml
[[ "$(opened)" == "$work/home $repo/build/run/vertical_sample.xml" ]] || fail "a run through a link opened: $(opened)"

# Without a paper the other sample is copied and opened; a paper from elsewhere, named from its
# own folder, opens where it is, beside the sample.
run "$work/elsewhere" own.xml
[[ "$(opened)" == "$work/home $work/elsewhere/own.xml" ]] || fail "a paper from elsewhere opened: $(opened)"
[[ "$(cat "$work/elsewhere/own.xml")" == $'a paper of her own\nsaved' ]] || fail "a paper from elsewhere was not saved in place"
run "$repo"
[[ "$(opened)" == "$work/home $repo/build/run/sample_paper.xml" ]] || fail "the default run opened: $(opened)"
[[ "$(cat "$repo/samples/sample_paper.xml")" == "horizontal paper" ]] || fail "the repository's default sample was written"

# Other options of scripts/configure configure the tree again.
sed -i 's/-DCMAKE_BUILD_TYPE=Release/-DCMAKE_BUILD_TYPE=Release -DQN_OTHER=ON/' "$repo/scripts/configure"
run "$repo"
configured || fail "changed options did not configure again"
run "$repo"
configured && fail "the run after a new configure configured again"

((failures == 0)) || exit 1
echo "scripts/run opens copies of the samples and configures only when needed"
