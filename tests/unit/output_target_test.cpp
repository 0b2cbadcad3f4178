#include "data/output_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using output_target::Kind;

// A folder of the shapes an output's name can take:
//   x.csv, sub/, elsewhere/kept.csv, elsewhere/inner/
//   s -> elsewhere/inner            (so s/.. is elsewhere, not here)
//   out.png -> s/../x.csv           (leads to elsewhere/x.csv, not made yet)
//   kept.png -> s/../kept.csv       (leads to elsewhere/kept.csv)
//   link.csv -> x.csv, gone.png -> gone/x.png, loop1 <-> loop2, fifo
class OutputTarget : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char name[] = "/tmp/output_target_test_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
        fs::create_directories(folder / "elsewhere" / "inner");
        fs::create_directory(folder / "sub");
        std::ofstream(folder / "x.csv") << "1\n2\n";
        std::ofstream(folder / "elsewhere" / "kept.csv") << "3\n";
        fs::create_directory_symlink("elsewhere/inner", folder / "s");
        fs::create_symlink("s/../x.csv", folder / "out.png");
        fs::create_symlink("s/../kept.csv", folder / "kept.png");
        fs::create_symlink("x.csv", folder / "link.csv");
        fs::create_symlink("gone/x.png", folder / "gone.png");
        fs::create_symlink("loop2", folder / "loop1");
        fs::create_symlink("loop1", folder / "loop2");
        ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    static std::string at(const std::string& name) { return (folder / name).string(); }
    static std::string real(const std::string& name) {
        return (fs::canonical(folder) / name).string();
    }

    static inline fs::path folder;
};

struct Case {
    const char* name;
    const char* path;
    Kind kind;
    // replaced: the real path under the folder; in_place: the path as given.
    const char* written;
    const char* error;     // where it is refused
    const char* same_as;   // another name of the same output, if any
    const char* not_same;  // a name the text makes look the same, if any
};

const Case cases[] = {
    {"a_new_file", "new.png", Kind::replaced, "new.png", nullptr, "sub/../new.png", nullptr},
    {"an_existing_file", "x.csv", Kind::replaced, "x.csv", nullptr, "link.csv", "sub/x.csv"},
    {"a_link_to_a_file", "link.csv", Kind::replaced, "x.csv", nullptr, "x.csv", nullptr},
    // The kernel takes s/.. beside s's target; text cleaning would take "x.csv".
    {"the_parent_of_a_linked_folder", "s/../x.csv", Kind::replaced, "elsewhere/x.csv", nullptr,
     "elsewhere/x.csv", "x.csv"},
    {"a_link_into_the_parent_of_a_linked_folder", "out.png", Kind::replaced, "elsewhere/x.csv",
     nullptr, "elsewhere/x.csv", "x.csv"},
    {"a_link_to_an_existing_file_there", "kept.png", Kind::replaced, "elsewhere/kept.csv", nullptr,
     "elsewhere/kept.csv", nullptr},
    {"a_fifo", "fifo", Kind::in_place, "fifo", nullptr, "sub/../fifo", nullptr},
    {"a_link_to_a_missing_folder", "gone.png", Kind::replaced, nullptr,
     "the symbolic link's target \"gone/x.png\" cannot be resolved: No such file or directory",
     nullptr, nullptr},
    {"links_in_a_loop", "loop1", Kind::replaced, nullptr,
     "the symbolic link's target \"loop2\" cannot be resolved: Too many levels of symbolic links",
     nullptr, nullptr},
    {"a_missing_folder", "missing/a.png", Kind::replaced, nullptr, "No such file or directory",
     nullptr, nullptr},
    {"a_folder_name_not_made", "missing/", Kind::replaced, nullptr, "Is a directory", nullptr,
     nullptr},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.path; }

class Resolves : public OutputTarget, public ::testing::WithParamInterface<Case> {};

TEST_P(Resolves, WhereTheKernelWouldOpenIt) {
    const Case& c = GetParam();
    const output_target::Resolved resolved = output_target::resolve(at(c.path));
    if (c.error) {
        EXPECT_FALSE(resolved.target);
        EXPECT_EQ(resolved.error, c.error);
        return;
    }
    ASSERT_TRUE(resolved.target) << resolved.error;
    EXPECT_EQ(resolved.target->kind, c.kind);
    EXPECT_EQ(resolved.target->path, c.kind == Kind::replaced ? real(c.written) : at(c.written));
    const auto identity = [](const char* path) {
        return output_target::resolve(at(path)).target->identity;
    };
    if (c.same_as) {
        EXPECT_EQ(resolved.target->identity, identity(c.same_as));
    }
    if (c.not_same) {
        EXPECT_NE(resolved.target->identity, identity(c.not_same));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, Resolves, ::testing::ValuesIn(cases),
                         [](const auto& row) { return std::string(row.param.name); });

// An output is the same file as an input that the kernel opens there.
TEST_F(OutputTarget, AnOutputIsTheInputItsLinkLeadsTo) {
    EXPECT_EQ(output_target::resolve(at("kept.png")).target->identity,
              output_target::identity_of(at("elsewhere/kept.csv")));
    EXPECT_NE(output_target::resolve(at("out.png")).target->identity,
              output_target::identity_of(at("x.csv")));
    EXPECT_EQ(output_target::identity_of(at("missing.csv")), std::nullopt);
}

// "-" is standard output, whatever it is, and so is a name of its file.
TEST_F(OutputTarget, DashIsStandardOutput) {
    struct stat out;
    ASSERT_EQ(::fstat(STDOUT_FILENO, &out), 0);
    for (const char* name : {"-", "/dev/stdout"}) {
        const output_target::Resolved resolved = output_target::resolve(name);
        ASSERT_TRUE(resolved.target) << name << ": " << resolved.error;
        EXPECT_EQ(resolved.target->kind, Kind::standard_output) << name;
        EXPECT_EQ(resolved.target->identity, (output_target::Identity{out.st_dev, out.st_ino, {}}))
            << name;
    }
}

// A FIFO is written into, every byte reaching its reader, and stays a FIFO.
TEST_F(OutputTarget, AFifoIsWrittenIntoAndStaysOne) {
    const std::string bytes(1 << 20, 'k');  // more than a pipe holds at once
    const output_target::Resolved resolved = output_target::resolve(at("fifo"));
    ASSERT_TRUE(resolved.target) << resolved.error;
    std::string read;
    std::thread reader([&] {
        std::ifstream fifo(at("fifo"), std::ios::binary);
        read.assign(std::istreambuf_iterator<char>(fifo), {});
    });
    const std::optional<std::string> failed =
        output_target::write_in_place(*resolved.target, bytes);
    reader.join();
    EXPECT_EQ(failed, std::nullopt);
    EXPECT_EQ(read, bytes);
    EXPECT_TRUE(fs::is_fifo(at("fifo")));
}

// A reader that goes away fails the write, saying so; the program lives on.
TEST_F(OutputTarget, AReaderThatGoesFailsTheWriteAndNotTheProgram) {
    const output_target::Resolved resolved = output_target::resolve(at("fifo"));
    ASSERT_TRUE(resolved.target) << resolved.error;
    std::thread reader([&] {
        std::ifstream fifo(at("fifo"), std::ios::binary);
        fifo.get();
    });
    const std::optional<std::string> failed =
        output_target::write_in_place(*resolved.target, std::string(1 << 24, 'k'));
    reader.join();
    EXPECT_EQ(failed, std::optional<std::string>("Broken pipe"));
}

// Where waiting is refused (a program with windows), a FIFO nothing reads
// from fails at once, saying so, and stays a FIFO; one with a reader is
// still written into.
TEST_F(OutputTarget, AFifoWithoutAReaderIsRefusedWhereWaitingIsNot) {
    const output_target::Resolved resolved = output_target::resolve(at("fifo"));
    ASSERT_TRUE(resolved.target) << resolved.error;
    output_target::wait_for_readers(false);
    const std::optional<std::string> unread =
        output_target::write_in_place(*resolved.target, "x,y\n");
    const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    const std::string bytes(1000, 'k');  // within what the pipe holds at once
    const std::optional<std::string> read_meanwhile =
        output_target::write_in_place(*resolved.target, bytes);
    output_target::wait_for_readers(true);
    ASSERT_GE(reader, 0);
    std::string got(2 * bytes.size(), '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    EXPECT_EQ(unread, std::optional<std::string>("no program reads from the pipe"));
    EXPECT_EQ(read_meanwhile, std::nullopt);
    EXPECT_EQ(got.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), bytes);
    EXPECT_TRUE(fs::is_fifo(at("fifo")));
}

}  // namespace
