// The extension's process entry. Foundation's extension main routine starts the extension and makes
// the principal object that Info.plist names; its result is the process's exit status. Foundation
// exports the routine without declaring it in a public header, hence the declaration here.
extern "C" int NSExtensionMain(int argc, char* argv[]);

int main(int argc, char* argv[]) {
    return NSExtensionMain(argc, argv);
}
