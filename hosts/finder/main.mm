// The extension's process entry. Foundation's extension main routine starts the extension and makes
// the principal object that Info.plist names; its result is the process's exit status. Declared
// here so that this file needs no framework header.
extern "C" int NSExtensionMain(int argc, char* argv[]);

int main(int argc, char* argv[]) { return NSExtensionMain(argc, argv); }
