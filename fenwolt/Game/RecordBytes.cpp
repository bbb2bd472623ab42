/*
 * Writes and reads a squad by running the one field walk, VisitSquad, with one of two visitors.
 * SquadWriter sends each field to a ByteWriter and SquadReader fills each field from a ByteReader,
 * so both directions follow the same order. Both visitors ignore the range and value-set
 * arguments.
 */
#include "fenwolt/Game/RecordBytes.h"

namespace {

class SquadWriter {
public:
    SquadWriter(ByteWriter& w, NameBytes names) : w_(w), names_(names) {}
    void I32(int32_t v) { w_.I32(v); }
    void I32In(int32_t v, int32_t, int32_t) { w_.I32(v); }
    void I32OneOf(int32_t v, std::initializer_list<int32_t>) { w_.I32(v); }
    void F32(float v) { w_.F32(v); }
    void F32In(float v, float, float) { w_.F32(v); }
    // The full field size goes out either way: AsText hands the name to ByteWriter::Text, AsStored
    // copies the raw bytes, and the maximum length is unused on writing.
    void Text(const char* text, size_t size, size_t)
    {
        if (names_ == NameBytes::AsText)
            w_.Text(text, size);
        else
            w_.Bytes(text, size);
    }

private:
    ByteWriter& w_;
    NameBytes names_;
};

// The values as they stand: the caller judges the ranges.
class SquadReader {
public:
    explicit SquadReader(ByteReader& r) : r_(r) {}
    void I32(int32_t& v) { v = r_.I32(); }
    void I32In(int32_t& v, int32_t, int32_t) { v = r_.I32(); }
    void I32OneOf(int32_t& v, std::initializer_list<int32_t>) { v = r_.I32(); }
    void F32(float& v) { v = r_.F32(); }
    void F32In(float& v, float, float) { v = r_.F32(); }
    void Text(char* out, size_t size, size_t maxLength) { r_.Text(out, size, maxLength); }

private:
    ByteReader& r_;
};

}  // namespace

void WriteSquad(ByteWriter& w, const TeamSquad& squad, NameBytes names)
{
    SquadWriter fields(w, names);
    // The writer passes the field size less its terminator as the name length.
    VisitSquad(fields, squad, sizeof(SquadPlayer::name) - 1);
}

void ReadSquad(ByteReader& r, TeamSquad& squad, size_t nameLength)
{
    SquadReader fields(r);
    VisitSquad(fields, squad, nameLength);
}
