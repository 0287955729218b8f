#pragma once
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"
#include "engine/kestrum/string.h"

#include <string>

namespace Ombrel {

enum class LoadStatus { loaded, missing, unreadable, tooLarge, syntaxError };

// How a load or a parse went. For a syntax error, message is the text a fatal
// load would stop with ("Database <name> error line <n>: ...").
struct LoadResult {
    LoadStatus status = LoadStatus::loaded;
    int line = 0;               // the 1-based line of a syntax error
    Kestrum::String message;    // what went wrong, "" after success
    // After a load: how the bytes differ from what was read ("" when every byte
    // was read): a zero byte in the text, text left over after the last topic
    // that no header starts, text before a topic's header (its value, which is
    // written back trimmed), a line of blanks among entries (an entry without a
    // name, which no file can hold), a topic's entry whose name begins with a
    // backslash once its blanks are dropped (written back, it reads as a flag), or
    // a file of bytes that reads as nothing.
    Kestrum::String damage;
    bool ok() const { return status == LoadStatus::loaded; }
    bool intact() const { return damage.length() == 0; }
};

// A text database: topics in square brackets, each with tab-indented entries of
// a name, "=" and a value, read into a tree and written back whole. Databases are
// registered by name and extension, so every part of the program that opens the
// same file shares one tree. The object's name is the file name.
class Database : public Kestrum::Object {
public:
    // The registered database of that name and extension (letter case aside), else
    // a new, empty one. Never reads the file.
    static Database* open(const char* name, const char* extension);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The folder in front of the file name (null clears it); returns it.
    const char* setDirectory(const char* folder);
    // Builds "folder\name.extension" (the sub-directory when folder is null; empty
    // parts left out), making the folder when it is missing. The extension given
    // becomes the database's. Returns the path, kept until the next call.
    const char* path(const char* folder, const char* name, const char* extension);

    // Reads the file, from the disc root when it is missing or empty here; a syntax
    // error stops the program. For level data that come with the game.
    bool load();
    // The same for files the game cannot go without (the activities' level data):
    // a missing, empty, unreadable or too large file stops the program too, with
    // the reason naming the file.
    void loadRequired();
    // The same for files from outside (key-card files, player records): a syntax
    // error is reported in the result. A failed load leaves the database empty.
    // With bytes, the file's bytes as read (before any deciphering) go there, so
    // that a caller keeping a damaged file need not read it again.
    LoadResult tryLoad(std::string* bytes = nullptr);
    // Writes the file at its path (never on the disc), replacing the old one only
    // once the new one is complete on disk.
    bool save();
    bool isLoaded() const { return loaded_; }
    void clear();

    // Null gives the root, whose children are the topics; otherwise the topic of
    // that name (letter case aside), added empty when missing.
    Kestrum::Node* topic(const char* name);

    // The file text of the tree.
    void serialize(Kestrum::String& out);
    // Replaces the tree by the tree of the text; a syntax error stops the program.
    void parse(const char* text);
    // The same, with a syntax error reported in the result and the tree left empty.
    LoadResult tryParse(const char* text);

    // Key of the optional DES encryption of the file; empty: plain text.
    Kestrum::String key;

    // Every registered database back to what open gives a new one: empty, not
    // loaded, no folder, no key (for resetEngine; the objects stay registered).
    static void forgetAll();

private:
    Database(const char* name, const char* extension);
    // What serialize gives.
    std::string fileText() const;

    Kestrum::String path_;
    Kestrum::String subDirectory_;
    Kestrum::String extension_;
    bool loaded_ = false;
    Kestrum::Node* root_ = nullptr;    // this database's entry in databaseList
};

// Every database ever opened, each held by one reference until the program ends.
Kestrum::Node& databaseList();

} // namespace Ombrel
