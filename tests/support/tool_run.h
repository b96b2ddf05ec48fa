// leafkit-tool run as users run it, from the build folder, in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("LEAFKIT_BUILD_DIR");
        if (!build) GTEST_SKIP() << "LEAFKIT_BUILD_DIR is not set";
        Program = std::string(build) + "/leafkit-tool";
        if (!std::filesystem::exists(Program)) GTEST_SKIP() << Program << " is not built";
    }

    // Runs the tool; returns its exit status and fills Out and Err.
    int Run(const std::string& args) {
        std::string command = "'" + Program + "' " + args + " >'" + (Dir / "out") + "' 2>'" + (Dir / "err") +
                              "'; echo $? >'" + (Dir / "rc") + "'";
        if (std::system(command.c_str()) != 0) return -1;
        Out = Slurp(Dir / "out");
        Err = Slurp(Dir / "err");
        return std::stoi(Slurp(Dir / "rc"));
    }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TTempDir Dir;
    std::string Program, Out, Err;
};
