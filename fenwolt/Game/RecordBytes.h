// The squad record as saved files and network messages carry it: field by field, in the order
// of the stored record, so its bytes are the record's own layout on any host.
#pragma once

#include "fenwolt/Game/ByteStream.h"
#include "fenwolt/Game/Match/MatchRecords.h"

#include <cstddef>
#include <initializer_list>

// The fields of a squad, named once in their stored order with the ranges a stored squad holds,
// for a visitor with I32(f), I32In(f, lowest, highest), I32OneOf(f, {values}), F32(f),
// F32In(f, lowest, highest) and Text(p, size, maxLength) (the name field, of which a reader keeps
// `nameLength` characters). The walk takes the squad const or not, so a writer is given a const
// squad and a reader a writable one.
template <class V, class Stats>
constexpr void VisitSquadStats(V& v, Stats& s)
{
    v.I32(s.tacklesWon);
    v.I32(s.tackleAttemptsLost);
    v.I32(s.haveBeenTackled);
    v.I32(s.preventedBeingTackled);
    v.I32(s.foulsDone);
    v.I32(s.haveBeenFouled);
    for (auto& f : s.passAttempts) v.I32(f);
    for (auto& f : s.goodPasses) v.I32(f);
    v.I32(s.attemptsOnGoal);
    v.I32(s.goalsScored);
    v.F32(s.timeOnBall);
}

template <class V, class Squad>
constexpr void VisitSquad(V& v, Squad& squad, size_t nameLength)
{
    for (auto& p : squad.players) {
        for (auto& a : p.attributes) v.F32In(a, 0.f, 100.f);
        v.I32In(p.role, ROLE_KEEPER, ROLE_ATT);
        v.I32In(p.wingFlag, 0, 1);
        v.I32OneOf(p.wingSide, {0, 2, 3});
        v.F32In(p.formationX, 0.f, FORMATION_MIRROR_X);
        v.F32In(p.formationZ, 0.f, TOUCHLINE_HIGH_Z + TOUCHLINE_LOW_Z);
        v.Text(p.name, sizeof p.name, nameLength);
        v.I32(p.gamesPlayed);
        VisitSquadStats(v, p.career);
        VisitSquadStats(v, p.lastMatch);
        for (auto& f : p.reserved) v.I32(f);
    }
}

// How a player's name field goes out: a saved file keeps the record's bytes as they stand; a
// message carries the name cut to its field and zero-filled, so that no stray byte travels.
enum class NameBytes { AsStored, AsText };

void WriteSquad(ByteWriter& w, const TeamSquad& squad, NameBytes names);
// Each name keeps at most `nameLength` characters; the values are read as they stand (every float
// finite), the caller judges their ranges.
void ReadSquad(ByteReader& r, TeamSquad& squad, size_t nameLength);
