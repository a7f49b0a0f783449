"""The packaging of Orv for the Mac and of its Finder extension: each Info.plist and entitlements.

The Finder loads the extension only when its Info.plist names the Finder Sync extension point and the
principal class, and the templates listing works only with exactly the entitlements below: anything
more widens the sandbox, anything less leaves the templates folder unreadable. Orv itself is an agent
application (no Dock icon) for macOS 14.2 under the hardened runtime, whose one exception is sending
Apple Events, which macOS lets it do once the person allows it, after reading the Turkish reason.

Usage: check_packaging.py APP_INFO_PLIST APP_ENTITLEMENTS INFO_PLIST ENTITLEMENTS
"""

import plistlib
import sys
import unittest

APP_INFO_PLIST = ""
APP_ENTITLEMENTS = ""
INFO_PLIST = ""
ENTITLEMENTS = ""


def load(path):
    with open(path, "rb") as file:
        return plistlib.load(file, fmt=plistlib.FMT_XML)


class InfoPlist(unittest.TestCase):
    def setUp(self):
        self.info = load(INFO_PLIST)

    def test_bundle_is_the_signed_extension_for_macos_14_2(self):
        expected = {
            "CFBundleIdentifier": "app.orv.mac.finder",
            "CFBundleExecutable": "OrvFinderExtension",
            "CFBundlePackageType": "XPC!",
            "LSMinimumSystemVersion": "14.2",
        }
        self.assertEqual({key: self.info.get(key) for key in expected}, expected)

    def test_extension_point_and_principal_class(self):
        # The principal class is an Objective-C class, so it has no module prefix.
        self.assertEqual(
            self.info.get("NSExtension"),
            {
                "NSExtensionPointIdentifier": "com.apple.FinderSync",
                "NSExtensionPrincipalClass": "FinderSync",
            },
        )

    def test_every_value_is_a_plain_string(self):
        # A build setting left unexpanded, such as $(PRODUCT_NAME), would reach the system as is.
        def strings(value):
            if isinstance(value, dict):
                for item in value.values():
                    yield from strings(item)
            else:
                yield value

        for value in strings(self.info):
            self.assertIsInstance(value, str)
            self.assertNotIn("$", value)


def plain_strings(test, value):
    """Fails `test` where a value holds a build setting left unexpanded, such as $(PRODUCT_NAME),
    which would reach the system as it is."""
    if isinstance(value, dict):
        for item in value.values():
            plain_strings(test, item)
    elif isinstance(value, str):
        test.assertNotIn("$", value)


class AppInfoPlist(unittest.TestCase):
    def setUp(self):
        self.info = load(APP_INFO_PLIST)

    def test_bundle_is_the_agent_application_for_macos_14_2(self):
        expected = {
            "CFBundleIdentifier": "app.orv.mac",
            "CFBundleExecutable": "Orv",
            "CFBundlePackageType": "APPL",
            "CFBundleDevelopmentRegion": "tr",
            "LSMinimumSystemVersion": "14.2",
            "LSUIElement": True,
        }
        self.assertEqual({key: self.info.get(key) for key in expected}, expected)
        self.assertIs(self.info["LSUIElement"], True)
        plain_strings(self, self.info)

    def test_apple_events_are_asked_for_in_turkish(self):
        reason = self.info.get("NSAppleEventsUsageDescription", "")
        self.assertIn("Finder", reason)
        self.assertRegex(reason, "[çğıöşüİ]")


class AppEntitlements(unittest.TestCase):
    def test_exactly_apple_events_and_no_sandbox(self):
        entitlements = load(APP_ENTITLEMENTS)
        self.assertEqual(entitlements, {"com.apple.security.automation.apple-events": True})
        self.assertIs(entitlements["com.apple.security.automation.apple-events"], True)


class Entitlements(unittest.TestCase):
    def test_exactly_the_sandbox_and_the_read_only_templates_folder(self):
        entitlements = load(ENTITLEMENTS)
        self.assertEqual(
            entitlements,
            {
                "com.apple.security.app-sandbox": True,
                "com.apple.security.temporary-exception.files.home-relative-path.read-only": [
                    "/Library/Application Support/Orv/Templates/"
                ],
            },
        )
        # plistlib reads <integer>1</integer> as 1, which equals True.
        self.assertIs(entitlements["com.apple.security.app-sandbox"], True)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    APP_INFO_PLIST, APP_ENTITLEMENTS, INFO_PLIST, ENTITLEMENTS = sys.argv[1:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
