#!/usr/bin/python3
"""The extension in a real Thunar window (tests/module-common/gtk3_file_manager.py has the flow).

Thunar's own menus show "Kes" on a selection and "Yapıştır" on a background, and no "Move to" or
"Copy to", so the extension leaves out its "Kes" and "Yapıştır" and keeps "Şuraya taşı…" and "Şuraya
kopyala…"; its "Belge Oluştur" (the XDG templates) and its custom action "Burada Uçbirim Aç" stay
beside the extension's "Yeni dosya" and "Burada terminal aç". Debian's Thunar loads modules only
from its system extensions folder (its library reads no THUNARX_DIRS), which is laid over as for the
other file managers, with Thunar's own modules (its custom actions) kept in it.

Exit status 77 (skipped, with a line saying why) where Thunar or the tools are missing, where it does
not run as root, or where no private mount namespace can be made.
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module-common"))
import gtk3_file_manager as flow  # noqa: E402

THUNAR = flow.FileManager(
    name="Thunar", command=["thunar"], application="thunar",
    background_titles=["Yeni dosya", "Yolu kopyala", "Burada terminal aç"],
    items_titles=["Şuraya taşı…", "Şuraya kopyala…", "Yolu kopyala", "Burada terminal aç"],
    own_titles=["Kes", "Yapıştır"],
    # Thunar's custom actions, its "Burada Uçbirim Aç" among them, are a module of its own.
    keep_installed_modules=True,
    # Its icon view shows its files to the accessibility tree as no children of its own.
    selected_by_typing=("directory pane", '"rapor.txt"'))

if __name__ == "__main__":
    sys.exit(flow.main(THUNAR, __file__))
