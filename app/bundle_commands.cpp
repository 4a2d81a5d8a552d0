/*
 * Answers setup --check and setup --info for a setup that carries its files as a bundle. Both
 * commands start from OwnBundle, which returns the running program's bundle index or prints why
 * there is none, so the caller only has to return the usage status. The check passes the program
 * file and the index to CheckBundle and prints its reason when the check fails. The description
 * loads Setup.ini from the source folder into the shared setup script and prints its General
 * values and the sizes. It then prints one line for each member.
 */
#include "app/bundle_commands.h"

#include <cstdio>
#include <string>

#include "app/say.h"
#include "app/setup_app.h"
#include "archive/archive_reader.h"
#include "lzhuf/qx10_file.h"
#include "platform/core/bundle.h"
#include "platform/core/path.h"
#include "platform/core/printable.h"
#include "script/paths.h"
#include "script/setup_script.h"

namespace {

// Null when the running program carries no bundle index; the message is printed here, so both
// commands only need to return.
const aqx::BundleIndex* OwnBundle() {
    const aqx::BundleIndex* bundle = aqx::ProgramBundle();
    if (!bundle)
        Say(stderr, "this setup carries no files: it is no bundle (aqx bundle makes one)");
    return bundle;
}

}  // namespace

int CheckOwnBundle() {
    const aqx::BundleIndex* bundle = OwnBundle();
    if (!bundle)
        return kExitUsage;
    std::string why;
    if (!aqx::CheckBundle(aqx::ProgramFile(), *bundle, why)) {
        Say(stderr, why);
        return kExitFailed;
    }
    Say(stdout, std::to_string(bundle->members.size()) + " files, every one whole");
    return kExitInstalled;
}

int DescribeOwnBundle() {
    const aqx::BundleIndex* bundle = OwnBundle();
    if (!bundle)
        return kExitUsage;
    CString source;
    GetSourceFolder(source);
    CString script = source + "Setup.ini";
    CString title, name, destination;
    // If Setup.ini cannot be loaded, title, name and destination stay empty and the listing goes
    // on.
    if (GetSetupScript().Load(script, aqx::IsQx10File(script) ? TRUE : FALSE)) {
        GetSetupScript().GetValue("General", "Title", title);
        GetSetupScript().GetValue("General", "Name", name);
        GetSetupScript().GetValue("General", "Destination", destination);
    }
    std::uint64_t total = 0;
    for (const aqx::BundleMember& member : bundle->members)
        total += member.size;
    std::printf("title: %s\nname: %s\ndestination: %s\nsetup: %llu bytes\nfiles: %zu, %llu bytes\n",
                aqx::Printable(title.str()).c_str(), aqx::Printable(name.str()).c_str(),
                aqx::Printable(destination.str()).c_str(),
                static_cast<unsigned long long>(bundle->programSize), bundle->members.size(),
                static_cast<unsigned long long>(total));
    for (const aqx::BundleMember& member : bundle->members) {
        std::string line = "  " + member.path + "  " + std::to_string(member.size) + " bytes";
        // Only an .aqx member at the top level (no slash in its path) is opened, from the source
        // folder; if it fails to open, its line keeps only the plain size.
        if (member.path.find('/') == std::string::npos && member.path.ends_with(".aqx")) {
            aqx::ArchiveReader reader;
            std::string error;
            if (reader.Open((source + member.path.c_str()).str(), error)) {
                line += ", an archive of " + std::to_string(reader.NameCount()) + " files (" +
                        aqx::KindName(reader.Kind()) + ", " +
                        std::to_string(reader.TotalUnpacked()) + " bytes unpacked)";
            }
        }
        std::printf("%s\n", aqx::Printable(line).c_str());
    }
    return kExitInstalled;
}
