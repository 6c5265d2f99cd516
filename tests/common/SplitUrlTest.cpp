// Cutting addresses into host and path, and a host into name and port.
#include <gtest/gtest.h>

#include "common/SplitUrl.h"

using mf::SplitHostPort;
using mf::SplitUrl;

namespace {

struct Split {
  std::wstring host, path;
};
Split SplitFresh(const std::wstring& url) {
  Split s;
  SplitUrl(url, s.host, s.path);
  return s;
}

TEST(SplitUrl, HostEndsAtTheFirstSlashAndThePathKeepsIt) {
  Split s = SplitFresh(L"http://www.example.com/videos/a.flv?next=/b");
  EXPECT_EQ(s.host, L"www.example.com");
  EXPECT_EQ(s.path, L"/videos/a.flv?next=/b");
  s = SplitFresh(L"www.example.com/");
  EXPECT_EQ(s.host, L"www.example.com");
  EXPECT_EQ(s.path, L"/");
}

TEST(SplitUrl, TheSchemeGoesInAnyLetterCase) {
  Split s = SplitFresh(L"HTTP://Example.COM/Watch");
  EXPECT_EQ(s.host, L"Example.COM");
  EXPECT_EQ(s.path, L"/Watch");
  s = SplitFresh(L"hTtP://h/p");
  EXPECT_EQ(s.host, L"h");
}

TEST(SplitUrl, WithoutAnySlashTheAddressIsAllHostAndThePathStaysAsItWas) {
  Split s = SplitFresh(L"http://www.example.com");
  EXPECT_EQ(s.host, L"www.example.com");
  EXPECT_EQ(s.path, L"");
  std::wstring host = L"old", path = L"/previous";
  SplitUrl(L"example.org", host, path);
  EXPECT_EQ(host, L"example.org");
  EXPECT_EQ(path, L"/previous");
}

TEST(SplitUrl, OtherSchemesPortsAndUsersStayInTheHost) {
  Split s = SplitFresh(L"https://secure.example.com/a");
  EXPECT_EQ(s.host, L"https:");
  EXPECT_EQ(s.path, L"//secure.example.com/a");
  s = SplitFresh(L"ftp://files.example.com");
  EXPECT_EQ(s.host, L"ftp:");
  EXPECT_EQ(s.path, L"//files.example.com");
  s = SplitFresh(L"http://user:secret@example.com:8080/x");
  EXPECT_EQ(s.host, L"user:secret@example.com:8080");
  EXPECT_EQ(s.path, L"/x");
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
