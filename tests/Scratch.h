// A scratch directory of its own per test under the test's temporary
// directory, emptied when made and removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace testutil {

struct TScratch {
    std::filesystem::path Dir;

    explicit TScratch(const std::string& AName) : Dir(std::filesystem::path(testing::TempDir()) / AName)
    {
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    ~TScratch() { std::filesystem::remove_all(Dir); }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    std::string operator/(const std::string& AName) const { return (Dir / AName).string(); }
    // The names in it, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> Result;
        for (const auto& E : std::filesystem::directory_iterator(Dir))
            Result.push_back(E.path().filename().string());
        std::sort(Result.begin(), Result.end());
        return Result;
    }
};

}  // namespace testutil
