#include "Settings.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/TypedSettings.h"
#include "Cli.h"
#include "settings/uSetting.h"

namespace {

void PrintSettings(const TSetting& setting, std::ostream& out) {
    out << "ZipMode=" << setting.FZipMode << "\nNoZipExts=" << setting.FNoZipExts
        << "\nPageSize=" << setting.FPageSize << "\nRecoveryPages=" << setting.FRecoveryPages
        << '\n';
}

} // namespace

int Settings(TArgs& args, std::ostream& out) {
    TTypedSettings typed;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (arg == "--zip-mode")
            typed.ZipMode = args.ValueOf(arg);
        else if (arg == "--no-zip-exts")
            typed.NoZipExts = args.ValueOf(arg);
        else if (arg == "--page-size")
            typed.PageSize = args.ValueOf(arg);
        else if (arg == "--recovery")
            typed.RecoveryPages = args.ValueOf(arg);
        else
            throw TUsageError(args.IsOption(arg) ? "unknown option " + arg
                                                 : "settings takes no FILE");
    }
    TSetting setting;
    setting.Load();
    const std::vector<std::string> changed =
        Typed([&] { return ApplyTypedSettings(typed, setting); });
    // A stored page size or number of recovery pages that an encoding would refuse is shown
    // as a fault, never as a setting in force; giving it is the way to mend it.
    if (!typed.PageSize)
        PageSizeInForce(setting);
    if (!typed.RecoveryPages)
        RecoveryPagesInForce(setting);
    if (!changed.empty())
        setting.SaveOnly(changed);
    PrintSettings(setting, out);
    return kExitFound;
}
