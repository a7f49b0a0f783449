// The zip format as PKWARE's APPNOTE lays it out: for each file a local header
// and its deflated bytes, then the central directory that names them all, then its end record. Every
// number is little-endian; nothing here needs ZIP64 (a part is far below 4 GiB).
#include "apps/orv-app/newfiles/ZipArchive.h"

#include <zlib.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "apps/orv-app/newfiles/FileKinds.h"

namespace orv::app {

namespace {

constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t centralHeaderSignature = 0x02014b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint16_t versionNeeded = 20;  // 2.0: deflate
constexpr std::uint16_t utf8Names = 1u << 11;
constexpr std::uint16_t deflated = 8;
constexpr std::uint16_t dosTime = 0;                          // 00:00:00
constexpr std::uint16_t dosDate = (0u << 9) | (1u << 5) | 1;  // 1980-01-01

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t crcOf(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Raw deflate (no zlib header), as zip stores it, at zlib's best compression.
std::string deflate(std::string_view bytes) {
    z_stream stream{};
    if (::deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PackageError(std::string("deflateInit2: ") + (stream.msg ? stream.msg : "zlib failed"));
    std::string out(::deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = ::deflate(&stream, Z_FINISH);
    const std::string why = stream.msg ? stream.msg : "zlib failed";
    out.resize(stream.total_out);
    ::deflateEnd(&stream);
    if (result != Z_STREAM_END) throw PackageError("deflate: " + why);
    return out;
}

struct Written {
    std::uint32_t crc;
    std::uint32_t compressed;
    std::uint32_t size;
    std::uint32_t offset;
};

// What the local header and the central directory's entry share, from the version needed on.
void putCommon(std::string& out, const ZipEntry& entry, const Written& written) {
    put16(out, versionNeeded);
    put16(out, utf8Names);
    put16(out, deflated);
    put16(out, dosTime);
    put16(out, dosDate);
    put32(out, written.crc);
    put32(out, written.compressed);
    put32(out, written.size);
    put16(out, static_cast<std::uint16_t>(entry.name.size()));
    put16(out, 0);  // no extra field
}

}  // namespace

std::string zipArchive(std::span<const ZipEntry> entries) {
    std::string out;
    std::vector<Written> written;
    for (const ZipEntry& entry : entries) {
        const std::string data = deflate(entry.content);
        const Written now{crcOf(entry.content), static_cast<std::uint32_t>(data.size()),
                          static_cast<std::uint32_t>(entry.content.size()), static_cast<std::uint32_t>(out.size())};
        put32(out, localHeaderSignature);
        putCommon(out, entry, now);
        out += entry.name;
        out += data;
        written.push_back(now);
    }
    const auto directoryStart = static_cast<std::uint32_t>(out.size());
    for (std::size_t at = 0; at < entries.size(); ++at) {
        put32(out, centralHeaderSignature);
        put16(out, versionNeeded);  // made by: MS-DOS's attributes, version 2.0
        putCommon(out, entries[at], written[at]);
        put16(out, 0);  // no comment
        put16(out, 0);  // disk 0
        put16(out, 0);  // no internal attributes
        put32(out, 0);  // no external attributes
        put32(out, written[at].offset);
        out += entries[at].name;
    }
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directoryStart;
    put32(out, endSignature);
    put16(out, 0);  // this disk
    put16(out, 0);  // the directory's disk
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, directorySize);
    put32(out, directoryStart);
    put16(out, 0);  // no comment
    return out;
}

}  // namespace orv::app
