// Cutting addresses into host and path, and a host into name and port.
#include <gtest/gtest.h>

#include "common/SplitUrl.h"

using mf::SplitHostPort;
using mf::SplitUrl;

namespace {

// Each address cut from fresh host and path.
TEST(SplitUrl, HostEndsAtTheFirstSlashWhateverTheSchemeLetterCase) {
  struct Case {
    const wchar_t *url, *host, *path;
  };
  const Case cases[] = {
      {L"http://www.example.com/videos/a.flv?next=/b", L"www.example.com",
       L"/videos/a.flv?next=/b"},
      {L"www.example.com/", L"www.example.com", L"/"},
      {L"HTTP://Example.COM/Watch", L"Example.COM", L"/Watch"},
      {L"hTtP://h/p", L"h", L"/p"},
      {L"http://www.example.com", L"www.example.com", L""},
      // Other schemes, ports and users stay in the host.
      {L"https://secure.example.com/a", L"https:", L"//secure.example.com/a"},
      {L"ftp://files.example.com", L"ftp:", L"//files.example.com"},
      {L"http://user:secret@example.com:8080/x", L"user:secret@example.com:8080", L"/x"},
  };
  for (const Case& c : cases) {
    std::wstring host, path;
    SplitUrl(c.url, host, path);
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
}

TEST(SplitUrl, WithoutAnySlashThePathStaysAsItWas) {
  std::wstring host = L"old", path = L"/previous";
  SplitUrl(L"example.org", host, path);
  EXPECT_EQ(host, L"example.org");
  EXPECT_EQ(path, L"/previous");
}

TEST(SplitHostPort, APortAfterTheLastColonIsCutOff) {
  auto hp = SplitHostPort(L"127.0.0.1:8080");
  EXPECT_EQ(hp.name, L"127.0.0.1");
  EXPECT_EQ(hp.port, 8080);
  hp = SplitHostPort(L"example.com:1");
  EXPECT_EQ(hp.name, L"example.com");
  EXPECT_EQ(hp.port, 1);
  hp = SplitHostPort(L"[::1]:65535");
  EXPECT_EQ(hp.name, L"[::1]");
  EXPECT_EQ(hp.port, 65535);
}

TEST(SplitHostPort, AnythingElseIsAllNameWithTheDefaultPort) {
  for (const wchar_t* host : {L"example.com", L"example.com:", L"example.com:http",
                              L"example.com:0", L"example.com:65536", L"example.com:123456",
                              L"example.com:-80", L"[::1]", L"[fe80::1]", L""}) {
    auto hp = SplitHostPort(host);
    EXPECT_EQ(hp.name, host);
    EXPECT_EQ(hp.port, 0) << hp.name;
  }
}

}  // namespace
