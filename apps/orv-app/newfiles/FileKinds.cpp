// The built-in kinds' contents. The Word document and the Excel workbook are Office Open XML packages
// (zip archives of XML parts) with the parts their readers require and no more; ZipArchive writes the
// archive, in memory, so the package reaches the disk through the same whole-file path as the rest.
#include "apps/orv-app/newfiles/FileKinds.h"

#include <array>
#include <string_view>

#include "apps/orv-app/newfiles/NewFiles.h"
#include "apps/orv-app/newfiles/ZipArchive.h"

namespace orv::app {

namespace {

using Part = ZipEntry;

// The Word document: one empty paragraph (a body must end with one) on an A4 page with margins of
// 2.5 cm (1417 twentieths of a point), as Turkish documents are usually laid out.
constexpr std::array wordParts = {
    Part{
        "[Content_Types].xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(</Types>)"},
    Part{
        "_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(</Relationships>)"},
    Part{
        "word/document.xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p/>)"
        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
        R"(<w:pgMar w:top="1417" w:right="1417" w:bottom="1417" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/>)"
        R"(</w:sectPr></w:body></w:document>)"},
};

// The Excel workbook: one empty sheet, named as a Turkish spreadsheet names its first, and the one
// cell format every cell refers to by default (Excel asks for the styles part).
constexpr std::array excelParts = {
    Part{
        "[Content_Types].xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(</Types>)"},
    Part{
        "_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
        R"(</Relationships>)"},
    Part{"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="Sayfa1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
    Part{
        "xl/_rels/workbook.xml.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(</Relationships>)"},
    Part{"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)"},
    Part{
        "xl/styles.xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
        R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
        R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
        R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
        R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
        R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
        R"(</styleSheet>)"},
};

// One empty paragraph in a 12-point sans-serif font, on the Word document's page; \ansicpg1254 is
// the Turkish code page, for readers that take the text's bytes by it.
constexpr std::string_view rtfDocument =
    "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
    "\\paperw11906\\paperh16838\\margl1417\\margr1417\\margt1417\\margb1417\\f0\\fs24\\par}\n";

constexpr std::string_view htmlDocument = R"(<!DOCTYPE html>
<html lang="tr">
<head>
<meta charset="utf-8">
<title>Yeni sayfa</title>
</head>
<body>
</body>
</html>
)";

std::string empty() { return {}; }
// The parts in their order: [Content_Types].xml first, where readers that sniff a package look for it.
std::string wordDocument() { return zipArchive(wordParts); }
std::string excelWorkbook() { return zipArchive(excelParts); }
std::string rtf() { return std::string(rtfDocument); }
std::string json() { return "{}\n"; }
std::string html() { return std::string(htmlDocument); }
std::string pythonScript() { return "#!/usr/bin/env python3\n"; }
std::string shellScript() { return "#!/bin/sh\n"; }

struct Kind {
    NewFileKind file;
    std::string (*content)();
};

// In `fileKind` order. Text, Markdown and CSV files begin empty, as their editors begin them.
constexpr std::array kinds = {
    Kind{{"Yeni metin belgesi", ".txt", false}, empty},
    Kind{{"Yeni Markdown belgesi", ".md", false}, empty},
    Kind{{"Yeni Word belgesi", ".docx", false}, wordDocument},
    Kind{{"Yeni Excel tablosu", ".xlsx", false}, excelWorkbook},
    Kind{{"Yeni zengin metin belgesi", ".rtf", false}, rtf},
    Kind{{"Yeni CSV tablosu", ".csv", false}, empty},
    Kind{{"Yeni JSON dosyası", ".json", false}, json},
    Kind{{"Yeni HTML sayfası", ".html", false}, html},
    Kind{{"Yeni Python betiği", ".py", true}, pythonScript},
    Kind{{"Yeni kabuk betiği", ".sh", true}, shellScript},
};

constexpr auto fileKinds = [] {
    std::array<NewFileKind, kinds.size()> files{};
    for (std::size_t at = 0; at < kinds.size(); ++at) files[at] = kinds[at].file;
    return files;
}();

}  // namespace

std::span<const NewFileKind> newFileKinds() { return fileKinds; }

std::string newFileContent(std::size_t kind) { return kinds.at(kind).content(); }

}  // namespace orv::app
