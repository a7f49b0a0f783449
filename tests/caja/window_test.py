#!/usr/bin/python3
"""The extension in a real Caja window (tests/module-common/gtk3_file_manager.py has the flow).

Caja runs without a desktop (--no-desktop). Its own menus show "Kes", "Şuraya Kopyala:" and "Şuraya
Taşı:" on a selection and "Yapıştır" on a background, so the extension leaves out its "Kes",
"Şuraya taşı…", "Şuraya kopyala…" and "Yapıştır". Caja's extensions data folder is laid over too,
with the module's description file.

Exit status 77 (skipped, with a line saying why) where Caja or the tools are missing, where it does
not run as root, or where no private mount namespace can be made.
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module-common"))
import gtk3_file_manager as flow  # noqa: E402

def lay_over_description(run, args):
    """Caja's extensions data folder (which Debian's Caja does not make) holding the module's
    description file, seen in this namespace only."""
    run.lay_over("/usr/share/caja/extensions", {os.path.basename(args.description): args.description})


CAJA = flow.FileManager(
    name="Caja", command=["caja", "--no-desktop"], application="caja",
    background_titles=["Yeni dosya", "Yolu kopyala", "Burada terminal aç"],
    items_titles=["Yolu kopyala", "Burada terminal aç"],
    own_titles=["Kes", "Yapıştır"],
    extra_layover=lay_over_description)

if __name__ == "__main__":
    sys.exit(flow.main(CAJA, __file__))
