#!/usr/bin/env bash
# scripts/deps installs through apt-get exactly the missing packages of the set asked for: the
# programs' set leaves out what only tests run, "test" adds those, "fuzz" adds clang. It runs here
# on stand-ins for dpkg-query, id, sudo and apt-get, so nothing is installed.
#   deps_sets.sh REPOSITORY WORK_FOLDER
set -euo pipefail
repository=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"

# dpkg-query knows the packages listed in installed.txt: asked with -W and a format of ${Package}
# and ${Status}, it writes the format for each of them among the packages named, says on the error
# stream that it found no other and then ends with 1, as the real one does. Each call is logged.
# apt-get writes its arguments to a log.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
work=${0%/bin/*}
echo "$*" >> "$work/dpkg-query.log"
format='${Package}\n'
names=()
for argument in "$@"; do
  case "$argument" in
    -W) ;;
    -f=*|--showformat=*) format=${argument#*=} ;;
    *) names+=("$argument") ;;
  esac
done
status=0
for name in "${names[@]}"; do
  if grep -qx -- "$name" "$work/installed.txt"; then
    line=${format//'${Package}'/$name}
    printf '%b' "${line//'${Status}'/install ok installed}"
  else
    echo "dpkg-query: no packages found matching $name" >&2
    status=1
  fi
done
exit $status
STUB
cat > "$work/bin/id" <<'STUB'
#!/usr/bin/env bash
echo 1000
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
cat > "$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "\$*" >> "$work/apt.log"
STUB
chmod +x "$work/bin/"*

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One run of scripts/deps with the arguments given, after which installed_by lists the packages
# apt-get was asked to install. The package database is asked once, whatever the number of
# packages.
run_deps() {
  rm -f "$work/apt.log" "$work/dpkg-query.log"
  PATH="$work/bin:$PATH" bash "$repository/scripts/deps" "$@" > /dev/null
  local calls
  calls=$(cat "$work/dpkg-query.log" 2> /dev/null | wc -l)
  ((calls == 1)) || fail "scripts/deps $* asked dpkg-query $calls times"
}
installed_by() {
  [[ -f "$work/apt.log" ]] || return 0
  grep -m1 '^install ' "$work/apt.log" | tr ' ' '\n' | grep -v -e '^-' -e '^install$' || true
}
has() { grep -qx -- "$2" <<< "$1"; }

: > "$work/installed.txt"
run_deps; programs=$(installed_by)
run_deps test; tests=$(installed_by)
run_deps fuzz; fuzz=$(installed_by)

for p in build-essential cmake qt6-base-dev libgcab-dev libgtest-dev libgmock-dev fonts-ipafont; do
  has "$programs" "$p" || fail "scripts/deps does not install $p"
  has "$tests" "$p" || fail "scripts/deps test does not install $p"
done
for p in chromium libreoffice-writer-nogui poppler-utils cabextract gcab xvfb xauth libbenchmark-dev; do
  has "$programs" "$p" && fail "scripts/deps installs $p, which only tests use"
  has "$tests" "$p" || fail "scripts/deps test does not install $p"
  has "$fuzz" "$p" && fail "scripts/deps fuzz installs $p"
done
for p in clang libclang-rt-dev; do
  has "$fuzz" "$p" || fail "scripts/deps fuzz does not install $p"
  has "$tests" "$p" && fail "scripts/deps test installs $p"
done

# Installed packages are not asked for again; with nothing missing apt-get does not run.
printf '%s\n' chromium qt6-base-dev > "$work/installed.txt"
run_deps test; tests=$(installed_by)
has "$tests" chromium && fail "an installed package is installed again"
has "$tests" libreoffice-writer-nogui || fail "a missing package is left out"
printf '%s\n' $programs > "$work/installed.txt"
run_deps
[[ -f "$work/apt.log" ]] && fail "apt-get ran with nothing missing"

# Any other argument is refused before anything is installed.
rm -f "$work/apt.log"
if PATH="$work/bin:$PATH" bash "$repository/scripts/deps" tests 2> /dev/null; then
  fail "an unknown set is accepted"
fi
[[ -f "$work/apt.log" ]] && fail "an unknown set ran apt-get"

((failures == 0)) || exit 1
echo "scripts/deps installs the sets it was asked for"
