// The records a saved game, a team file and the options file carry, walked field by field: a
// stamp gives every field a value of its own, within the range its reader accepts, and an image
// copies every field out under its name. A round trip then compares the images field by field,
// so that a field swapped, dropped or shifted on its way through a file is named. And the files'
// own walks (SavedGameFields.h) placed: where each field lies in the file, and a stamp of a
// file's record through its walk.
#pragma once

#include "fenwolt/Game/FrontEnd/Options.h"
#include "fenwolt/Game/FrontEnd/Saves.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Int(const std::string& name, int32_t& v, int32_t low, int32_t high) = 0;
    virtual void Choice(const std::string& name, int32_t& v, std::initializer_list<int32_t> values) = 0;
    // An index into the instance table: `slot` tells the records' instances apart.
    virtual void Instance(const std::string& name, int32_t& v, int32_t slot) = 0;
    virtual void Switch(const std::string& name, int32_t& v) = 0;
    virtual void Flag(const std::string& name, uint8_t& v) = 0;
    virtual void Float(const std::string& name, float& v) = 0;
    virtual void FloatIn(const std::string& name, float& v, float low, float high) = 0;
    // A zero-terminated text of at most `keep` characters in a field of `size` bytes.
    virtual void Text(const std::string& name, char* v, size_t size, size_t keep) = 0;
    virtual void Bytes(const std::string& name, uint8_t* v, size_t size) = 0;
};

// Every field as its bytes, under its name.
class RecordImage : public FieldVisitor {
public:
    void Int(const std::string& name, int32_t& v, int32_t, int32_t) override { Add(name, &v, sizeof v); }
    void Choice(const std::string& name, int32_t& v, std::initializer_list<int32_t>) override
    {
        Add(name, &v, sizeof v);
    }
    void Instance(const std::string& name, int32_t& v, int32_t) override { Add(name, &v, sizeof v); }
    void Switch(const std::string& name, int32_t& v) override { Add(name, &v, sizeof v); }
    void Flag(const std::string& name, uint8_t& v) override { Add(name, &v, sizeof v); }
    void Float(const std::string& name, float& v) override { Add(name, &v, sizeof v); }
    void FloatIn(const std::string& name, float& v, float, float) override { Add(name, &v, sizeof v); }
    void Text(const std::string& name, char* v, size_t size, size_t) override { Add(name, v, size); }
    void Bytes(const std::string& name, uint8_t* v, size_t size) override { Add(name, v, size); }

    // The fields whose bytes differ from `other`'s (empty when none does), at most eight named.
    std::string Differences(const RecordImage& other) const { return Named(other, false); }
    // The fields whose bytes are the same as `other`'s.
    std::string Agreements(const RecordImage& other) const { return Named(other, true); }

private:
    void Add(const std::string& name, const void* v, size_t size);
    std::string Named(const RecordImage& other, bool same) const;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> fields_;
};

// Every field of the game that a saved game keeps: the match records and globals, the players'
// and the ball's poses in the instances their records name, the squads, the competition and the
// settings. The application must be constructed (the poses live in its instance table), and the
// kit list must hold at least four kits.
void WalkSavedGame(FieldVisitor& visit);
void WalkTeam(FieldVisitor& visit, TeamStagingCopy& team);
void WalkOptions(FieldVisitor& visit, OptionsRecord& options);
// Every instance's pose to values that no stamp and no file gives, so that a pose a load leaves
// out shows, whichever instance it belongs to.
void ScrubPoses();

// The round trip of every field that `walk` reaches, once for each page of on/off values: the
// fields stamped with their saved values, `save`, `scrub` (when given) and every field given
// another value, `load`. What went wrong in the first round that went wrong (empty when every
// field came back as saved in every round), and how many fields there are.
struct RoundTripResult {
    std::string faults;
    int32_t fields = 0;
};
RoundTripResult RoundTripEveryField(const std::function<void(FieldVisitor&)>& walk, const std::function<bool()>& save,
                                    const std::function<bool()>& load, const std::function<void()>& scrub = {});

// Where each field of a file's walk lies: its offset in the file, its bytes there, and where it
// lies in the record walked (null for padding, which no field holds).
struct FieldPlace {
    size_t offset;
    size_t size;
    const uint8_t* address;
};

class FilePlaces {
public:
    const std::vector<FieldPlace>& Places() const { return places_; }
    size_t Size() const { return at_; }
    // The offset in the file of the byte at `field`, which lies in the record walked; throws when
    // no field of the walk holds it.
    size_t OffsetOf(const void* field) const;

    void I32(const int32_t& f) { Add(&f, 4); }
    void I32In(const int32_t& f, int32_t, int32_t) { Add(&f, 4); }
    void I32OneOf(const int32_t& f, std::initializer_list<int32_t>) { Add(&f, 4); }
    void U8(const uint8_t& f) { Add(&f, 1); }
    void Flag(const uint8_t& f) { Add(&f, 1); }
    void F32(const float& f) { Add(&f, 4); }
    void F32In(const float& f, float, float) { Add(&f, 4); }
    void Vec(const D3DVECTOR& f) { Add(&f, 12); }
    void Bytes(const void* f, size_t n) { Add(f, n); }
    void Text(const char* f, size_t size, size_t) { Add(f, size); }
    void Padding(size_t n) { places_.push_back({at_, n, nullptr}), at_ += n; }
    void Check(bool) {}

private:
    void Add(const void* field, size_t size);
    std::vector<FieldPlace> places_;
    size_t at_ = 0;
};

// A record of each file, kept to say where its fields lie: the offset of a field of
// SavedGameLayout() in a saved game, of TeamFileLayout() in a team file.
const SavedGameState& SavedGameLayout();
size_t SavedGameOffset(const void* fieldOfLayout);
const TeamFile& TeamFileLayout();
size_t TeamFileOffset(const void* fieldOfLayout);

// Gives every field a file's walk names a value of its own from a running count that starts at
// `base`, within the range its reader takes; two stamps one apart differ in every field.
class WalkStamp {
public:
    explicit WalkStamp(int32_t base) : base_(base) {}
    void I32(int32_t& f) { f = Next(); }
    void I32In(int32_t& f, int32_t low, int32_t high)
    {
        f = low + (int32_t)((uint32_t)Next() % (uint32_t)(high - low + 1));
    }
    void I32OneOf(int32_t& f, std::initializer_list<int32_t> values)
    {
        f = values.begin()[(uint32_t)Next() % values.size()];
    }
    void U8(uint8_t& f) { f = (uint8_t)Next(); }
    void Flag(uint8_t& f) { f = (uint8_t)(Next() % 2); }
    void F32(float& f) { f = (float)Next() * 0.5f + 0.25f; }
    void F32In(float& f, float low, float high) { f = low + (high - low) * (float)(Next() % 101) / 100.f; }
    void Vec(D3DVECTOR& f)
    {
        F32(f.x);
        F32(f.y);
        F32(f.z);
    }
    void Bytes(void* f, size_t n);
    void Text(char* f, size_t size, size_t maxLength);
    void Padding(size_t) {}
    void Check(bool) {}

private:
    int32_t Next() { return base_ + count_++; }
    int32_t base_;
    int32_t count_ = 0;
};
