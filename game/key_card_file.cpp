#include "game/key_card_file.h"

#include "engine/core/debug.h"
#include "engine/files/file.h"
#include "game/activity_tables.h"
#include "game/player_profile.h"

#include <platform/services.h>

#include <string>

namespace {

// "folder\name.zib".
Kestrum::String keyCardPath(const char* folder, const char* activity)
{
    Kestrum::String path;
    path.format("%s\\%s.%s", folder, activity, keyCardExtension);
    return path;
}

// The file as the system names it, for messages.
std::string shown(const Kestrum::String& path) { return Ombrel::translatePath(path.chars()); }

// The card's database, pointed at the folder.
Ombrel::Database* keyCardDatabase(const char* activity, const char* folder)
{
    Ombrel::Database* database = Ombrel::Database::open(activity, keyCardExtension);
    database->setDirectory(folder);
    return database;
}

} // namespace

Kestrum::String desktopFolder()
{
    const std::string folder = plat::userFolders().desktopFolder();
    return Kestrum::String(folder.c_str());
}

Ombrel::LoadResult readKeyCardFile(const char* activity, const char* folder)
{
    return keyCardDatabase(activity, folder)->tryLoad();
}

KeyCardExport exportKeyCard(const char* activity, const char* desktop)
{
    if (activity == nullptr || activityIndex(activity) < 0) {
        Ombrel::debugPrint("Key card %s: not an activity, no file written", activity != nullptr ? activity : "(none)");
        return KeyCardExport::notAnActivity;
    }
    if (desktop == nullptr || desktop[0] == 0) {
        Ombrel::debugPrint("Key card %s: the Desktop folder is unknown, no file written", activity);
        return KeyCardExport::noDesktop;
    }
    const Kestrum::String path = keyCardPath(desktop, activity);
    // Whatever is there already, readable or not, may be another player's card.
    if (Ombrel::fileExists(path.chars()) && Ombrel::fileSize(path.chars()) > 0) {
        return KeyCardExport::alreadyThere;
    }
    Ombrel::Database* database = keyCardDatabase(activity, desktop);
    database->clear();
    database->topic("Cards")->addNamedChild(nullptr, activity);
    if (!database->save()) {
        Ombrel::debugPrint("Key card %s: cannot write %s", activity, shown(path).c_str());
        return KeyCardExport::notWritten;
    }
    return KeyCardExport::written;
}

namespace {

// What an import knows before it looks at any file; "keycards" is made when it
// is missing and may be used.
KeyCardImport beginImport(const char* desktop)
{
    KeyCardImport result;
    result.desktopKnown = desktop != nullptr && desktop[0] != 0;
    // Cards go only into a real folder of the installation, never through a link
    // into a folder somewhere else.
    result.folderIsLink = Ombrel::isSymbolicLink(keyCardFolder);
    if (!result.desktopKnown) {
        Ombrel::debugPrint("Key cards: the Desktop folder is unknown, nothing taken from it");
    } else if (result.folderIsLink) {
        Ombrel::debugPrint("Key cards: %s is a symbolic link; nothing is moved into it", keyCardFolder);
    } else if (!Ombrel::fileExists(keyCardFolder)) {
        // The folder must be there before the first file is moved into it.
        Ombrel::makeDir(keyCardFolder);
    }
    return result;
}

// The card of an activity whose file in "keycards" read so.
void giveCard(PlayerProfile& profile, const char* activity, const Ombrel::LoadResult& kept, KeyCardImport& result)
{
    if (kept.ok()) {
        if (profile.addKeyCard(activity)) {
            result.added.emplace_back(activity);
        }
    } else if (kept.status != Ombrel::LoadStatus::missing) {
        Ombrel::debugPrint("Key card %s in %s gives no card: %s", activity, keyCardFolder, kept.message.chars());
        result.damagedKept.push_back(RefusedKeyCard{Kestrum::String(activity), kept});
    }
}

// The import of one activity's file: from the Desktop into "keycards", then the
// card when the file there reads.
void importActivity(PlayerProfile& profile, const char* desktop, const char* activity, KeyCardImport& result)
{
    if (result.desktopKnown) {
        const Kestrum::String source = keyCardPath(desktop, activity);
        const bool onDesktop = Ombrel::fileExists(source.chars());
        if (onDesktop && result.folderIsLink) {
            Ombrel::LoadResult refusal;
            refusal.status = Ombrel::LoadStatus::unreadable;
            refusal.message.format("%s stays on the Desktop: %s is a symbolic link", shown(source).c_str(),
                                   keyCardFolder);
            Ombrel::debugPrint("Key card %s", refusal.message.chars());
            result.refused.push_back(RefusedKeyCard{Kestrum::String(activity), refusal});
        } else if (onDesktop) {
            const Ombrel::LoadResult read = readKeyCardFile(activity, desktop);
            if (!read.ok()) {
                Ombrel::debugPrint("Key card %s is not a key-card file and stays on the Desktop: %s",
                                   shown(source).c_str(), read.message.chars());
                result.refused.push_back(RefusedKeyCard{Kestrum::String(activity), read});
            } else if (Ombrel::moveFile(source.chars(), keyCardPath(keyCardFolder, activity).chars())) {
                result.moved.emplace_back(activity);
                // The file in "keycards" is the one just read: its card is given
                // without reading it again, the database pointed at it as a read
                // there would leave it.
                keyCardDatabase(activity, keyCardFolder);
                giveCard(profile, activity, read, result);
                return;
            }
        }
    }
    if (result.folderIsLink) {
        return;     // what lies behind the link is no card of this installation
    }
    giveCard(profile, activity, readKeyCardFile(activity, keyCardFolder), result);
}

} // namespace

KeyCardImport importKeyCards(PlayerProfile& profile, const char* desktop)
{
    KeyCardImport result = beginImport(desktop);
    for (const char* activity : activityNames) {
        importActivity(profile, desktop, activity, result);
    }
    return result;
}

KeyCardImport importKeyCard(PlayerProfile& profile, const char* desktop, int activity)
{
    KeyCardImport result = beginImport(desktop);
    if (activity >= 0 && activity < activityCount) {
        importActivity(profile, desktop, activityNames[activity], result);
    }
    return result;
}
