/*
 * Turns a list of member descriptions into the bytes of a zip archive, sound or deliberately
 * wrong. build() goes through the members once, writing local headers and data to the archive
 * while the matching central headers collect in a second buffer, which is appended at the end and
 * followed by the end record. Overrides change only what a field says; the data and the positions
 * reported in local_offsets, directory_offset and directory_size remain the real ones. build()
 * leaves the members as they are, so a test can change a field and build again.
 */
#include "tests/media/zip_builder.h"

#include <cstdio>

#include <zlib.h>

namespace {

// Low byte first, as zip wants it. Bits above 16 are dropped: 0x12345 is written as 45 23.
void put16(Bytes &b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put(Bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }
void put(Bytes &b, const Bytes &s) { b.insert(b.end(), s.begin(), s.end()); }

}  // namespace

// Negative window bits give a stream without zlib header and checksum, the form zip members use.
// deflateBound sizes the buffer for the worst case, so a single Z_FINISH call completes the
// stream.
Bytes deflate_raw(const Bytes &data, int level) {
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, data.size()));
    s.next_in = const_cast<Bytef *>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// The reference points into the vector and holds only until the next add().
ZipMember &ZipBuilder::add(std::string name, Bytes data, uint16_t method) {
    ZipMember m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.method = method;
    members.push_back(std::move(m));
    return members.back();
}

Bytes ZipBuilder::build() {
    Bytes zip, cd;
    local_offsets.clear();
    for (const ZipMember &m : members) {
        // A payload replaces the body whatever the method. CRC and uncompressed size still come
        // from data, so the headers go on describing the content and not the substitute.
        const Bytes body = m.payload ? *m.payload : (m.method == 8 ? deflate_raw(m.data) : m.data);
        const uint32_t crc = m.crc.value_or(uint32_t(crc32(0, m.data.data(), uInt(m.data.size()))));
        const uint32_t csize = m.csize.value_or(uint32_t(body.size()));
        const uint32_t usize = m.usize.value_or(uint32_t(m.data.size()));
        const uint16_t flags = uint16_t(m.flags | (m.descriptor ? 8 : 0));
        const uint32_t offset = uint32_t(zip.size());
        local_offsets.push_back(offset);

        put32(zip, m.local_signature.value_or(0x04034b50));
        put16(zip, 20);
        put16(zip, flags);
        put16(zip, m.method);
        put32(zip, 0);   // time and date
        put32(zip, m.descriptor ? 0 : crc);
        // local_csize wins even over the 0 a descriptor asks for.
        put32(zip, m.local_csize.value_or(m.descriptor ? 0 : csize));
        put32(zip, m.descriptor ? 0 : usize);
        put16(zip, uint32_t(m.name.size()));
        put16(zip, uint32_t(m.local_extra.size()));
        put(zip, m.name);
        put(zip, m.local_extra);
        put(zip, body);
        if (m.descriptor) {
            put32(zip, 0x08074b50);
            put32(zip, crc);
            put32(zip, csize);
            put32(zip, usize);
        }

        put32(cd, 0x02014b50);
        put16(cd, 20);
        put16(cd, 20);
        put16(cd, flags);
        put16(cd, m.method);
        put32(cd, 0);
        put32(cd, crc);
        // The central value takes cd_csize first, then csize, then the real body size, so the two
        // headers can be made to disagree.
        put32(cd, m.cd_csize.value_or(csize));
        put32(cd, m.cd_usize.value_or(usize));
        // Only the length field changes; the name itself is still written in full, so a reader
        // that trusts the field looks for the next header in the wrong place.
        put16(cd, m.cd_name_length.value_or(uint16_t(m.name.size())));
        put16(cd, m.cd_extra_length.value_or(uint16_t(m.cd_extra.size())));
        put16(cd, m.cd_comment_length.value_or(uint16_t(m.cd_comment.size())));
        put16(cd, 0);    // disk
        put16(cd, 0);    // internal attributes
        put32(cd, 0);    // external attributes
        put32(cd, m.cd_offset.value_or(offset));
        put(cd, m.name);
        put(cd, m.cd_extra);
        put(cd, m.cd_comment);
    }
    // Taken before the directory is appended, while the archive's size is still the directory's
    // offset.
    directory_offset = uint32_t(zip.size());
    directory_size = uint32_t(cd.size());
    put(zip, cd);
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    // The count appears twice, for this disk and for the whole archive; an override sets both
    // alike.
    put16(zip, entries.value_or(uint16_t(members.size())));
    put16(zip, entries.value_or(uint16_t(members.size())));
    put32(zip, cd_size.value_or(directory_size));
    put32(zip, cd_offset.value_or(directory_offset));
    put16(zip, comment_length.value_or(uint16_t(comment.size())));
    put(zip, comment);
    return zip;
}
