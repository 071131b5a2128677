// The browser build served from the board's own address: the right types, the
// stored compressed copy when the browser takes it, caching, and nothing
// from outside the site folder, whatever the path says or a link points at.
#include "BoardFixture.h"

#include <fstream>

namespace board_test {
namespace {

// Creates missing parent folders first, because an ofstream does not. The stream closes before the
// function returns, so the whole file is there when the service starts.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class SiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path site = m_folder.Path() / "site";
        Write(site / "index.html", "<!doctype html>page");
        Write(site / "brimlet.js", "plain js");
        // The .br and .gz files hold marker text, not compressed data, so a body shows which file
        // was picked. The wasm file has no such copies and has to be sent plain even to a browser
        // that takes br.
        Write(site / "brimlet.js.br", "brotli js");
        Write(site / "brimlet.js.gz", "gzip js");
        Write(site / "brimlet.wasm", "wasm");
        Write(site / "sub" / "index.html", "sub page");
        Write(site / ".hidden", "hidden");
        Write(m_folder.Path() / "secret.txt", "outside");
        // out leads back to the folder above site, so /out/secret.txt names a real file through a
        // link to a folder, while leak.txt links to the file itself.
        std::filesystem::create_directory_symlink(m_folder.Path(), site / "out");
        std::filesystem::create_symlink(m_folder.Path() / "secret.txt", site / "leak.txt");
        std::string skip;
        m_service = std::make_unique<BoardService>(OpenStore(NewStore("sqlite", m_folder, skip)), board::Limits{}, site);
    }
    TempFolder m_folder;
    // Declared after m_folder and so destroyed before it: the service is gone before the folder it
    // serves from.
    std::unique_ptr<BoardService> m_service;
};

TEST_F(SiteTest, FilesAreServedWithTheirTypeAndTheCompressedCopyTheBrowserTakes) {
    struct Case {
        std::string path;
        std::string accept;
        std::string body;
        std::string type;
        std::string encoding;
    };
    // When gzip and br are both welcome, br wins. The row with br;q=0 names br only to refuse it,
    // so looking for the letters br in the header is not enough and gzip must be chosen.
    const Case cases[] = {
        {"/", "", "<!doctype html>page", "text/html; charset=utf-8", ""},
        {"/index.html", "", "<!doctype html>page", "text/html; charset=utf-8", ""},
        {"/sub/", "", "sub page", "text/html; charset=utf-8", ""},
        {"/brimlet.js", "", "plain js", "text/javascript; charset=utf-8", ""},
        {"/brimlet.js", "gzip, deflate, br", "brotli js", "text/javascript; charset=utf-8", "br"},
        {"/brimlet.js", "gzip", "gzip js", "text/javascript; charset=utf-8", "gzip"},
        {"/brimlet.js", "br;q=0, gzip", "gzip js", "text/javascript; charset=utf-8", "gzip"},
        {"/brimlet.js", "identity", "plain js", "text/javascript; charset=utf-8", ""},
        {"/brimlet.wasm", "br", "wasm", "application/wasm", ""},
    };
    for (const Case& c : cases) {
        httplib::Client client = m_service->Client();
        // The stored copies are not valid compressed data, so a client that unpacked them would
        // fail to give the body.
        client.set_decompress(false);
        httplib::Headers headers;
        if (!c.accept.empty()) headers.emplace("Accept-Encoding", c.accept);
        auto res = client.Get(c.path, headers);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path << " " << c.accept;
        EXPECT_EQ(res->body, c.body) << c.path << " " << c.accept;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.encoding) << c.path << " " << c.accept;
        // Expected on plain answers too: a shared cache must know that another Accept-Encoding may
        // get another body.
        EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
    }
}

TEST_F(SiteTest, NothingOutsideTheFolderIsServed) {
    // %2e is a dot, %2f a slash and %00 a NUL byte, so the climb out is tried both plain and
    // encoded. //etc/passwd would turn into an absolute path if only its first slash were removed.
    // /sub is a real folder but is served only as /sub/.
    for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/sub/../../secret.txt", "/out/secret.txt",
                             "/leak.txt", "/.hidden", "/sub/%2e%2e/%2e%2e/secret.txt", "/..%2fsecret.txt",
                             "/%00index.html", "/sub", "//etc/passwd", "/nothing.js"}) {
        httplib::Client client = m_service->Client();
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        // Forbidden paths get the same status as the missing /nothing.js, so the answer does not
        // tell whether a file exists.
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find("outside"), std::string::npos) << path;
    }
}

TEST_F(SiteTest, NamedBuildsAreKeptAndThePageIsCheckedByItsTag) {
    httplib::Client client = m_service->Client();
    auto versioned = client.Get("/brimlet.js?v=abc");
    ASSERT_TRUE(versioned);
    // The query names one build, so its answer may be kept for 365 days of 86400 seconds, which is
    // 31536000.
    EXPECT_EQ(versioned->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    // no-cache lets the browser store the page but makes it ask again before each use, which the
    // tag below makes cheap.
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    const std::string tag = page->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    auto unchanged = client.Get("/", {{"If-None-Match", tag}});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, 304);
    EXPECT_TRUE(unchanged->body.empty());
}

}  // namespace
}  // namespace board_test
