// What the setup program's tests share: a private user (as root the tests run as "nobody", since
// the office's extension manager refuses root without --shared), the fixture add-ins built from
// tests/fixture, and a folder per test with the add-ins folder, a home with a mail profile and a
// registry of its own.
#pragma once
#include "vx/base/fsutil.h"
#include "vx/base/registry.h"
#include "vx/officelinker/hosts.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::officelinker::test {

// The fixture files made once for the test program: "word.oxt", "calc.oxt", "mail.xpi", and a
// copy of the built "libOfficeLinkerRes.so".
std::string FixtureFile(const std::string& name);

// The user the tests run as, with its home (HOME) holding the office's user installations.
class LinkerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The hosts: Writer and Calc from the real office (or none), the mail client present or
    // not; the office runs in a private user installation of this test.
    HostSetup MakeSetup(bool office, bool mail) const;
    // Writes profiles.ini of the mail client (in the home's .thunderbird folder).
    void WriteProfilesIni(const std::string& text) const;
    // The installed mail extension of the test's profile, and the native host's manifest.
    std::string ProfileExtension() const;
    std::string MailManifest() const;
    // What unopkg lists for the test's user installation (its raw output).
    std::string UnopkgList() const;
    // The values of an HKCU key as "name=type/size" entries.
    std::vector<std::string> ValuesOf(const std::u16string& key) const;

    vx::test::TempDir dir_;
    std::string home_;
    std::string addins_;
    std::string profile_;
    std::string userInstallation_;
};

// Message boxes show nothing and are recorded from now on, the record begun anew.
void RestartMessageRecord();
// The texts of the message boxes shown since the test began, as "text|caption".
std::vector<std::string> ShownMessages();
// The same, each as "text id/caption id" of the setup program's strings ("?" for none).
std::vector<std::string> ShownMessageIds();

} // namespace vx::officelinker::test
