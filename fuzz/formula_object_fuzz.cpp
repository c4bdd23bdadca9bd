// Bytes stored as a formula object's data: read into the formula document as its server reads
// them; the extent it reports stays within an object's sides, and whatever formula they give is
// stored again, and that data must read back to a formula.
#include "base/gdi_cache.h"
#include "formula/vumat_doc.h"
#include "math/formula_family.h"
#include "platform/embedding.h"
#include "platform/shell.h"
#include "tests/support/headless_host.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        UseOffscreenPlatform();
        StartApplicationOnce<QGuiApplication>("formula_object_fuzz");
        RegisterFormulaFamily();
        CreateGdiResources();
        SetShellHandler([](SHELL_REQUEST& request) { return ShellDefaultAnswer(request); });
        return true;
    }();
    (void)ready;

    CVumatDoc document;
    document.LoadObjectData(std::vector<uint8_t>(data, data + size));
    if (document.GetRoot() == nullptr)
        std::abort();
    // The extent the server reports: the formula's size and margin, never past an object's side.
    if (COleServerItem* item = document.GetEmbeddedItem()) {
        SIZE extent{};
        if (item->OnGetExtent(DVASPECT_CONTENT, extent) &&
            (extent.cx < 0 || extent.cy < 0 || extent.cx > Embedding::kMaxExtent || extent.cy > Embedding::kMaxExtent))
            std::abort();
    }
    std::string stored;
    if (document.StoreObjectData(&stored)) {
        CVumatDoc again;
        again.LoadObjectData(std::vector<uint8_t>(stored.begin(), stored.end()));
        if (again.GetRoot() == nullptr)
            std::abort();
    }
    return 0;
}
