#include "fenwolt/Game/FrontEnd/SaveFormat.h"

#include "fenwolt/Game/ByteStream.h"
#include "fenwolt/Game/FrontEnd/SavedGameFields.h"
#include "fenwolt/Game/RecordBytes.h"

SavedGameState* NewSavedGameState() { return new SavedGameState{}; }
void DeleteSavedGameState(SavedGameState* state) { delete state; }

void ReadStoredSquad(ByteReader& r, TeamSquad& squad)
{
    ReadSquad(r, squad, 14);
    for (const SquadPlayer& p : squad.players) {
        for (float a : p.attributes)
            if (!(a >= 0.f && a <= 100.f)) r.Fail();
        if (p.role < ROLE_KEEPER || p.role > ROLE_ATT) r.Fail();
        if (p.wingFlag < 0 || p.wingFlag > 1) r.Fail();
        if (p.wingSide != 0 && p.wingSide != 2 && p.wingSide != 3) r.Fail();
        if (!(p.formationX >= 0.f && p.formationX <= FORMATION_MIRROR_X)) r.Fail();
        if (!(p.formationZ >= 0.f && p.formationZ <= TOUCHLINE_HIGH_Z + TOUCHLINE_LOW_Z)) r.Fail();
    }
}

void EncodeSavedGame(const SavedGameState& state, SavedGameFile& file)
{
    ByteWriter w(file.bytes, sizeof file.bytes);
    FieldWriter fields(w);
    VisitSavedGame(fields, state);
}

bool ParseSaveHeader(const uint8_t* data, size_t size, SaveHeader& out)
{
    if (!data || size < SAVE_HEADER_SIZE) return false;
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
    return r.ok() && r.Position() == SavedGameFile::kSize;
}

void EncodeTeamFile(const TeamFile& team, uint8_t (&out)[TeamFile::kSize])
{
    ByteWriter w(out, sizeof out);
    FieldWriter fields(w);
    VisitTeamFile(fields, team);
}

bool ParseTeamFile(const uint8_t* data, size_t size, TeamFile& out)
{
    if (!data || size != TeamFile::kSize) return false;
    ByteReader r(data, size);
    FieldReader fields(r);
    VisitTeamFile(fields, out);
    return r.ok() && r.Position() == TeamFile::kSize;
}
