// The menu calls of the GTK 3 file managers' modules (Nemo's, Caja's and Thunar's), in a benchmark
// program of their own: GTK 3 and GNOME Files' GTK 4 never meet in one process.
#include "bench/ModuleMenuBench.h"
#include "hosts/caja/CajaExtension.h"
#include "hosts/nemo/NemoExtension.h"
#include "hosts/thunar/ThunarExtension.h"

namespace orv::bench {
namespace {

struct NemoFiles {
    using FileInfo = NemoFileInfo;
    using FileInfoInterface = NemoFileInfoInterface;
    static GType fileInfoType() { return NEMO_TYPE_FILE_INFO; }
};
struct CajaFiles {
    using FileInfo = CajaFileInfo;
    using FileInfoInterface = CajaFileInfoIface;
    static GType fileInfoType() { return CAJA_TYPE_FILE_INFO; }
};
struct ThunarFiles {
    using FileInfo = ThunarxFileInfo;
    using FileInfoInterface = ThunarxFileInfoIface;
    static GType fileInfoType() { return THUNARX_TYPE_FILE_INFO; }
};

[[maybe_unused]] const bool registered = [] {
    registerModuleMenuBenchmarks<nemo::NemoLibrary, NemoFiles>("Nemo");
    registerModuleMenuBenchmarks<caja::CajaLibrary, CajaFiles>("Caja");
    registerModuleMenuBenchmarks<thunar::ThunarLibrary, ThunarFiles>("Thunar");
    return true;
}();

}  // namespace
}  // namespace orv::bench
