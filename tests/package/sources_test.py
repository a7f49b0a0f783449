#!/usr/bin/python3
"""The apt sources of the roots that the test command makes read every suite they name.

The lines are those that tests/package/install_test.py gives its roots (this machine's release) and
that scripts/debian13.sh gives Debian 13's root; apt itself tells, without fetching anything, which
suites and components it would read from them: the release, its updates and its security updates
(where this machine's apt has them), each with its main component, and nothing else.

Exit status 77 (skipped, with a line saying why) where this machine's apt names no Debian mirror for
its own release.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import install_test as t  # noqa: E402
from install_test import check  # noqa: E402

WHAT = "the test of the roots' apt sources"


def read(lines):
    """The (suite, component) pairs whose packages apt would fetch from these source lines."""
    with tempfile.TemporaryDirectory(prefix="orv-sources-") as folder:
        os.makedirs(os.path.join(folder, "lists", "partial"))
        with open(os.path.join(folder, "sources.list"), "w") as sources:
            sources.write("".join(line + "\n" for line in lines))
        uris = subprocess.run(["apt-get", "-o", f"Dir::Etc::SourceList={folder}/sources.list",
                               "-o", f"Dir::Etc::SourceParts={folder}/none", "-o", f"Dir::State::Lists={folder}/lists",
                               "update", "--print-uris"], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"/dists/([^/]+)/([^/]+)/binary-", uris))


def main():
    codename, lines = t.debian_sources()
    if not lines:
        t.w.skip(WHAT, "this machine's apt names no Debian mirror for its own release")
    debian13 = subprocess.run(["bash", "-c", '. "$1" && orv_debian13_sources', "bash",
                               os.path.join(here, "..", "..", "scripts", "debian13.sh")],
                              capture_output=True, text=True, check=True).stdout.splitlines()
    security = any(line.split()[2].endswith("-security") for line in lines)
    try:
        for where, release, given in [("tests/package/install_test.py", codename, lines),
                                      ("scripts/debian13.sh", "trixie", debian13)]:
            suites = [release, f"{release}-updates"] + ([f"{release}-security"] if security else [])
            found = read(given)
            check(found == {(suite, "main") for suite in suites},
                  f"apt reads {', '.join(suites)}, each with main, from the lines of {where}: {sorted(found)} "
                  f"from {given}")
        return 0
    except AssertionError as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main())
