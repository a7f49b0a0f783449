#!/usr/bin/python3
"""The extension in a real Nemo window (tests/module-common/gtk3_file_manager.py has the flow).

Nemo's own menus show "Kes" on a selection and "Yapıştır" on a background (its default menu
settings), so the extension leaves out its own of those two and keeps "Şuraya taşı…" and "Şuraya
kopyala…", which Nemo shows only when switched on.

Exit status 77 (skipped, with a line saying why) where Nemo or the tools are missing, where it does
not run as root, or where no private mount namespace can be made.
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source folders for the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module-common"))
import gtk3_file_manager as flow  # noqa: E402

NEMO = flow.FileManager(
    name="Nemo", command=["nemo"], application="nemo",
    background_titles=["Yeni dosya", "Yolu kopyala", "Burada terminal aç"],
    items_titles=["Şuraya taşı…", "Şuraya kopyala…", "Yolu kopyala", "Burada terminal aç"],
    own_titles=["Kes", "Yapıştır"])

if __name__ == "__main__":
    sys.exit(flow.main(NEMO, __file__))
