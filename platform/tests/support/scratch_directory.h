// A fresh directory that is the working directory while the object lives, for tests of code
// that reads and writes files by relative names, and removed after it. Tests that run a whole
// program in it, or that keep it when they fail, say so in its options.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Where the folder goes and what becomes of it; the defaults are the plain constructor's. Every
// field has an initializer so that designated initializers may name only the ones they change.
struct ScratchFolderOptions {
    // Empty for the machine's temporary folder. Made when missing: a run's folders may go in the
    // build tree, which a fresh build has not made yet.
    std::filesystem::path parent = {};
    // Off for tests that run a program in the folder: their own process keeps its working
    // directory, so paths it holds stay valid.
    bool enter = true;
    // Asked at destruction; true leaves the folder for a person to look into, and its name on
    // stderr. Tests pass ::testing::Test::HasFailure: this header leaves gtest out, as fuzz
    // targets and benchmarks use it too.
    std::function<bool()> keepIf = {};
};

class ScratchDirectory {
public:
    explicit ScratchDirectory(const char* prefix = "scratch") : ScratchDirectory(prefix, ScratchFolderOptions{}) {}
    ScratchDirectory(const char* prefix, const ScratchFolderOptions& options)
        : entered_(options.enter), keepIf_(options.keepIf)
    {
        const std::filesystem::path parent =
            options.parent.empty() ? std::filesystem::temp_directory_path() : options.parent;
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            // No test can go on without its files; say where, as the abort alone does not.
            std::fprintf(stderr, "cannot make a scratch folder in %s\n", parent.c_str());
            std::abort();
        }
        path_ = pattern;
        if (entered_) {
            old_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~ScratchDirectory()
    {
        if (entered_) std::filesystem::current_path(old_);
        if (keepIf_ && keepIf_()) {
            std::fprintf(stderr, "kept for a look: %s\n", path_.c_str());
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Creates the folders on the way.
    void Write(const std::string& name, const std::string& content)
    {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    bool entered_;
    std::function<bool()> keepIf_;
    std::filesystem::path old_, path_;
};
