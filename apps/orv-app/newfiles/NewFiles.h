// The new-files engine of Orv for Linux and Orv for the Mac: what the `newFile` and `newFromTemplate` actions make on
// disk, with no window and no bus. Each call is synchronous and may block on the disk, so the caller
// runs it off the main thread; calls on different threads are independent (no shared state).
//
// Both actions keep the same two promises:
// - Nothing is ever replaced. The file takes its default name, or the first free one of
//   "<stem> 2<extension>", "<stem> 3<extension>", … ; any entry holding a name (a file, a folder, a
//   symbolic link, also one that points nowhere) makes it taken, and no link is ever followed there.
// - The file appears whole or not at all. It is written under a hidden temporary name in the target
//   folder (".orv-" and random letters), flushed to the disk, and only then given its name, by a rename
//   that refuses to replace (or, on file systems without one, a hard link and the temporary's removal).
//   A failure at any step removes the temporary file and reports what failed.
// The folder is opened once and worked on through its descriptor, so a folder renamed meanwhile gets
// the file all the same. Paths are bytes: a line feed or any other byte but NUL in a name works.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "apps/orv-app/ActionError.h"

namespace orv::app {

// One of the built-in kinds: its file's default name is `stem` + `extension` ("Yeni Word belgesi" +
// ".docx"). Scripts are made executable.
struct NewFileKind {
    std::string_view stem;
    std::string_view extension;
    bool executable;
};

// The ten kinds in `fileKind` order, the order of the extension's "Yeni dosya" submenu: Metin belgesi,
// Markdown, Word belgesi, Excel tablosu, Zengin metin (RTF), CSV tablosu, JSON, HTML, Python betiği,
// Kabuk betiği.
std::span<const NewFileKind> newFileKinds();

// The file made: `folder` as given, a "/" unless it ends with one, and the name the file took.
struct CreatedFile {
    std::string path;
};

// Why no file was made: the file or folder concerned named in `message` (its bytes that are not UTF-8
// shown as U+FFFD), the system's words in `detail` ("renameat2(.orv-…): Read-only file system").
using NewFileError = ActionError;

using NewFileResult = std::variant<CreatedFile, NewFileError>;

// `newFile`: a new file of kind `fileKind` (0…9) in `folder`, with content that the kind's usual
// programs open: empty text, Markdown and CSV files; an empty Word document and an empty Excel workbook
// (Office Open XML packages); a minimal RTF document; an HTML5 skeleton that declares UTF-8; "{}" as
// JSON; Python and shell scripts with their "#!" line. Created with mode 0666, scripts 0777, less the
// umask. A `fileKind` outside 0…9 makes no file.
NewFileResult createNewFile(const std::string& folder, std::int64_t fileKind);

// `newFromTemplate`: a copy of the template `templateName` of `templatesFolder` in `folder`, under the
// template's own name, its bytes and its permission bits (mode & 0777: a copy that the person owns
// keeps no set-user-ID or set-group-ID bit) kept, whatever the umask.
// The name comes from the bus and is not trusted: it must be a bare name of that folder, so one that is
// empty (as a missing one is passed), ".", "..", or holds a "/" or a NUL makes no file and reads
// nothing. A template that is a symbolic link in the folder is followed: the name cannot leave the
// folder, and a link there is one the person put there. A template that is a folder, or anything but a
// regular file, is refused: a folder of templates is how templates are grouped, and a tree cannot be
// made to appear whole on every file system.
NewFileResult createFromTemplate(const std::string& templatesFolder, const std::string& templateName,
                                 const std::string& folder);

}  // namespace orv::app
