/*
 * Turns records into file bytes and back by running one field walk with either a writer or a
 * reader visitor. Encoding succeeds only when the walk fills the buffer exactly. Parsing needs an
 * image of exactly the walk's size, every field within its range, and the reader ending on the
 * last byte.
 */
#include "fenwolt/Game/FrontEnd/SaveFormat.h"

#include "fenwolt/Game/ByteStream.h"
#include "fenwolt/Game/FrontEnd/SavedGameFields.h"
#include "fenwolt/Game/RecordBytes.h"

SavedGameState* NewSavedGameState() { return new SavedGameState{}; }
void DeleteSavedGameState(SavedGameState* state) { delete state; }

bool EncodeSavedGame(const SavedGameState& state, SavedGameFile& file)
{
    ByteWriter w(file.bytes, sizeof file.bytes);
    FieldWriter fields(w);
    VisitSavedGame(fields, state);
    return w.Whole();
}

bool ParseSaveHeader(const uint8_t* data, size_t size, SaveHeader& out)
{
    if (!data || size < SAVE_HEADER_SIZE) return false;
    // Reads only the header's bytes, so any longer image passes, saved game or team file alike.
    ByteReader r(data, SAVE_HEADER_SIZE);
    FieldReader fields(r);
    VisitSaveHeader(fields, out);
    return r.ok();
}

bool ParseSavedGame(const uint8_t* data, size_t size, SavedGameState& state)
{
    if (!data || size != SavedGameFile::kSize) return false;
    ByteReader r(data, size);
    FieldReader fields(r);
    VisitSavedGame(fields, state);
    // The position check makes sure the walk used every byte, so an image the walk does not
    // account for is refused.
    return r.ok() && r.Position() == SavedGameFile::kSize;
}

bool EncodeTeamFile(const TeamFile& team, uint8_t (&out)[TeamFile::kSize])
{
    ByteWriter w(out, sizeof out);
    FieldWriter fields(w);
    VisitTeamFile(fields, team);
    return w.Whole();
}

bool ParseTeamFile(const uint8_t* data, size_t size, TeamFile& out)
{
    if (!data || size != TeamFile::kSize) return false;
    ByteReader r(data, size);
    FieldReader fields(r);
    VisitTeamFile(fields, out);
    return r.ok() && r.Position() == TeamFile::kSize;
}
