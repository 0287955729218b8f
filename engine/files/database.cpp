#include "engine/files/database.h"

#include "engine/core/debug.h"
#include "engine/core/reset.h"
#include "engine/core/stage.h"
#include "engine/files/des.h"
#include "engine/files/file.h"
#include "engine/files/path_cache.h"

#include <cstring>
#include <string>
#include <vector>

namespace Ombrel {
namespace {

// The first line-end byte at or after p, or the text's terminating zero.
const char* lineEnd(const char* p) { return p + std::strcspn(p, "\r\n"); }

// Past the line end at end: CR LF, LF alone or CR alone.
const char* pastLineEnd(const char* end)
{
    if (*end == '\r') {
        return end[1] == '\n' ? end + 2 : end + 1;
    }
    return *end == '\n' ? end + 1 : end;
}

struct SyntaxError {
    int line;
    const char* message;
};

// Reads topics and their entries; throws SyntaxError.
class Parser {
public:
    Parser(const char* text, Kestrum::Node& root) : p_(text), root_(root) {}

    void run()
    {
        while (*p_ != 0) {
            if (!readTopic()) {
                return;
            }
        }
    }

    // Bytes other than blanks and line ends that no topic took, or null.
    const char* leftover() const { return leftover_; }
    // The first text before a header (a topic's value, which is written back
    // trimmed and may then read as something else), or null.
    const char* stray() const { return stray_; }
    // The first line that gave an entry without a name or value, 0 for none.
    int namelessLine() const { return namelessLine_; }
    // The first line that gave a topic's entry a name read back as a flag, 0 for none.
    int flagLikeLine() const { return flagLikeLine_; }

private:
    bool readTopic()
    {
        const bool flagged = *p_ == '\\';
        if (flagged) {
            ++p_;
        }
        // Text before the header is the topic's value, kept as it is.
        const char* valueStart = p_;
        int valueLines = 0;
        while (*p_ != '[') {
            const char* end = lineEnd(p_);
            if (*end == 0) {
                noteLeftover(valueStart);
                return false;
            }
            p_ = pastLineEnd(end);
            ++valueLines;
        }
        const char* const valueEnd = p_;
        if (stray_ == nullptr) {
            stray_ = firstNonBlank(valueStart, p_);
        }
        line_ += valueLines;

        const char* end = lineEnd(p_);
        const void* close = std::memchr(p_, ']', static_cast<std::size_t>(end - p_));
        if (close == nullptr) {
            throw SyntaxError{line_ + 1, "topic missing ]"};
        }
        Kestrum::Node* topic = addNamed(root_, p_ + 1, static_cast<const char*>(close));
        topic->flag = flagged ? 1 : 0;
        topic->value().setBytes(valueStart, static_cast<int>(valueEnd - valueStart));
        p_ = pastLineEnd(end);
        ++line_;
        readEntries(topic);
        return true;
    }

    void readEntries(Kestrum::Node* topic)
    {
        int level = 0;
        Kestrum::Node* last = topic;
        Kestrum::Node* parent = topic;
        while (*p_ != 0) {
            const char* end = lineEnd(p_);
            if (end == p_) {
                p_ = pastLineEnd(end);
                ++line_;
                return;
            }
            const char* q = p_;
            const bool flagged = *q == '\\';
            if (flagged) {
                ++q;
            }
            int depth = 0;
            while (q < end && *q == '\t') {
                ++depth;
                ++q;
            }
            // An indented line ending in a tab is no entry: it starts the next topic's text.
            if (depth >= 1 && end[-1] == '\t') {
                return;
            }

            Kestrum::Node* target = parent;
            if (depth == level + 1) {
                target = last;
                parent = last;
                level = depth;
            } else if (depth > level + 1) {
                throw SyntaxError{line_ + 1, "over nested"};
            } else if (depth < level) {
                // Never above the topic, whatever the indentation of its first entry.
                for (int up = level - depth; up > 0 && target != topic; --up) {
                    target = target->parent;
                }
                parent = target;
                level = depth;
            }

            const char* equals = static_cast<const char*>(std::memchr(q, '=', static_cast<std::size_t>(end - q)));
            Kestrum::Node* entry = addNamed(*target, q, equals != nullptr ? equals : end);
            entry->flag = flagged ? 1 : 0;
            const bool valued = equals != nullptr && equals + 1 < end;
            if (valued) {
                entry->value().setBytes(equals + 1, static_cast<int>(end - (equals + 1)));
            }
            // A line of blanks or a lone "=" is an entry without name or value, which is
            // written back as an empty line: the file would read otherwise.
            if (entry->name()[0] == 0 && !valued && namelessLine_ == 0) {
                namelessLine_ = line_ + 1;
            }
            // A topic's entry whose name, its blanks dropped, begins with a backslash
            // is written as a flag and what follows it, which reads otherwise.
            if (target == topic && !flagged && entry->name()[0] == '\\' && flagLikeLine_ == 0) {
                flagLikeLine_ = line_ + 1;
            }
            last = entry;
            p_ = pastLineEnd(end);
            ++line_;
        }
    }

    // The first byte from from (up to to, or to the end) other than blanks and line ends.
    static const char* firstNonBlank(const char* from, const char* to = nullptr)
    {
        for (const char* q = from; *q != 0 && q != to; ++q) {
            if (*q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') {
                return q;
            }
        }
        return nullptr;
    }

    void noteLeftover(const char* from) { leftover_ = firstNonBlank(from); }

    // A new last child of parent named by the bytes, taken straight from the text.
    static Kestrum::Node* addNamed(Kestrum::Node& parent, const char* from, const char* to)
    {
        return parent.addNamedChild(nullptr, from, static_cast<int>(to - from));
    }

    const char* p_;
    Kestrum::Node& root_;
    int line_ = 0;      // lines passed
    const char* leftover_ = nullptr;
    const char* stray_ = nullptr;
    int namelessLine_ = 0;
    int flagLikeLine_ = 0;
};

// Where the file text goes: only counted, or copied into a buffer of the size
// counted before, so that the text is built in one allocation.
class TextSink {
public:
    explicit TextSink(char* out = nullptr) : out_(out) {}
    void put(const char* bytes, std::size_t n)
    {
        if (out_ != nullptr) {
            std::memcpy(out_ + size_, bytes, n);
        }
        size_ += n;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put(char c) { put(&c, 1); }
    std::size_t size() const { return size_; }

private:
    char* out_;
    std::size_t size_ = 0;
};

void writeEntry(const Kestrum::Node& node, int depth, TextSink& out)
{
    if (node.flag != 0) {
        out.put('\\');
    }
    for (int i = 0; i < depth; ++i) {
        out.put('\t');
    }
    out.put(node.name());
    if (node.payload != nullptr && node.payload->value().length() > 0) {
        out.put('=');
        out.put(node.payload->value().chars());
    }
    out.put("\r\n", 2);
    for (const Kestrum::Node* child = node.firstChild; child != nullptr; child = child->next) {
        writeEntry(*child, depth + 1, out);
    }
}

void writeTopics(const Kestrum::Node& root, TextSink& out)
{
    for (const Kestrum::Node* topic = root.firstChild; topic != nullptr; topic = topic->next) {
        if (topic->payload != nullptr && topic->payload->value().length() > 0) {
            Kestrum::String value(topic->payload->value());
            if (value.trim(0) > 0) {
                out.put(value.chars());
                out.put("\r\n", 2);
            }
        }
        out.put('[');
        out.put(topic->name());
        out.put("]\r\n", 3);
        for (const Kestrum::Node* entry = topic->firstChild; entry != nullptr; entry = entry->next) {
            writeEntry(*entry, 0, out);
        }
        out.put("\r\n", 2);
    }
}

LoadResult failed(LoadStatus status)
{
    LoadResult result;
    result.status = status;
    return result;
}

} // namespace

Kestrum::Node& databaseList()
{
    static Kestrum::Node list;
    return list;
}

void Database::forgetAll()
{
    for (Kestrum::Node* entry = databaseList().firstChild; entry != nullptr; entry = entry->next) {
        if (auto* database = dynamic_cast<Database*>(entry->payload)) {
            database->clear();
            database->path_.clear();
            database->subDirectory_.clear();
            database->key.clear();
        }
    }
}

namespace {

void resetFiles()
{
    Database::forgetAll();
    forgetPathCache();
}

StateReset filesReset(resetFiles);

} // namespace

Database::Database(const char* name, const char* extension) : Kestrum::Object(name), extension_(extension) {}

Database* Database::open(const char* name, const char* extension)
{
    Kestrum::Node& list = databaseList();
    for (Kestrum::Node* entry = list.firstChild; entry != nullptr; entry = entry->next) {
        // The name first: it tells most entries apart without a cast.
        if (entry->payload == nullptr || Kestrum::compareNoCase(entry->payload->name(), name) != 0) {
            continue;
        }
        auto* database = dynamic_cast<Database*>(entry->payload);
        if (database != nullptr && database->extension_.compareNoCase(extension) == 0) {
            return database;
        }
    }
    auto* database = new Database(name, extension);
    database->root_ = list.addChild(nullptr, database);
    return database;
}

const char* Database::setDirectory(const char* folder)
{
    subDirectory_.assign(folder);
    return subDirectory_.chars();
}

const char* Database::path(const char* folder, const char* name, const char* extension)
{
    // Built whole, then copied into the buffer the last path left.
    std::string built(folder != nullptr ? folder : subDirectory_.chars());
    if (!built.empty() && !fileExists(built.c_str())) {
        makeDir(built.c_str());
    }
    if (name != nullptr && name[0] != 0) {
        if (!built.empty()) {
            built += '\\';
        }
        built += name;
    }
    if (extension != nullptr && extension[0] != 0) {
        built += '.';
        built += extension;
        if (extension != extension_.chars()) {
            extension_.assign(extension);
        }
    }
    path_.assign(built.c_str());
    return path_.chars();
}

bool Database::load()
{
    const LoadResult result = tryLoad();
    if (result.status == LoadStatus::syntaxError) {
        fatal("%s", result.message.chars());
    }
    return result.ok();
}

void Database::loadRequired()
{
    const LoadResult result = tryLoad();
    if (!result.ok()) {
        fatal("%s", result.message.chars());
    }
}

LoadResult Database::tryLoad(std::string* bytes)
{
    clear();
    if (bytes != nullptr) {
        bytes->clear();
    }
    const char* source = path(nullptr, name(), extension_.chars());
    // Each path is translated once; the messages name the files as the system does.
    const std::string installed = translatePath(source);
    std::string onDisc;
    const std::string* file = &installed;   // the file read
    int n = fileSizeAt(installed);
    if (n == 0 && fileDiscRoot.length() > 0) {
        Kestrum::String discPath(fileDiscRoot);
        discPath.append(source);
        onDisc = translatePath(discPath.chars());
        file = &onDisc;
        n = fileSizeAt(onDisc);
        if (n == 0) {
            LoadResult result = failed(LoadStatus::missing);
            result.message.format("Database %s: no file %s nor %s", name(), installed.c_str(), onDisc.c_str());
            return result;
        }
    }
    if (n == 0) {
        // Named as the game asks for it; a file of no bytes counts as none.
        LoadResult result = failed(LoadStatus::missing);
        result.message.format("Database %s: no file %s", name(), installed.c_str());
        return result;
    }
    if (n > maxWholeFileSize) {
        LoadResult result = failed(LoadStatus::tooLarge);
        result.message.format("Database %s: %s is larger than %d bytes", name(), file->c_str(), maxWholeFileSize);
        debugPrint("%s", result.message.chars());
        return result;
    }
    // Read from exactly the file whose size was taken.
    std::vector<char> text(static_cast<std::size_t>(n) + 1, 0);
    if (!readWholeFileAt(*file, text.data(), n)) {
        LoadResult result = failed(LoadStatus::unreadable);
        result.message.format("Database %s: cannot read %s", name(), file->c_str());
        return result;
    }
    if (bytes != nullptr) {
        bytes->assign(text.data(), static_cast<std::size_t>(n));
    }
    if (key.length() > 0) {
        const std::vector<unsigned char> plain = desDecrypt(key.chars(), text.data(), static_cast<std::size_t>(n));
        text.assign(plain.begin(), plain.end());
        text.push_back(0);
    }
    LoadResult result = tryParse(text.data());
    loaded_ = result.ok();
    if (key.length() == 0) {
        const void* zero = std::memchr(text.data(), 0, static_cast<std::size_t>(n));
        if (zero != nullptr) {
            result.damage.format("%s holds a zero byte at offset %d", file->c_str(),
                                 static_cast<int>(static_cast<const char*>(zero) - text.data()));
        }
    }
    if (result.ok() && result.intact() && root_->firstChild == nullptr) {
        result.damage.format("%s reads as no topic", file->c_str());
    }
    return result;
}

bool Database::save()
{
    const std::string text = fileText();
    const char* target = path(nullptr, name(), extension_.chars());
    if (key.length() > 0) {
        // The text with its terminating zero.
        const std::vector<unsigned char> sealed = desEncrypt(key.chars(), text.c_str(), text.size() + 1);
        return writeWholeFile(target, sealed.data(), static_cast<int>(sealed.size()));
    }
    return writeWholeFile(target, text.data(), static_cast<int>(text.size()));
}

void Database::clear()
{
    root_->clear();
    loaded_ = false;
}

Kestrum::Node* Database::topic(const char* name)
{
    if (name == nullptr) {
        return root_;
    }
    Kestrum::Node* found = root_->find(name);
    return found != nullptr ? found : root_->addNamedChild(nullptr, name);
}

void Database::serialize(Kestrum::String& out)
{
    const std::string text = fileText();
    if (text.empty()) {
        out.clear();
    } else {
        out.setBytes(text.data(), static_cast<int>(text.size()));
    }
}

std::string Database::fileText() const
{
    TextSink counted;
    writeTopics(*root_, counted);
    std::string text(counted.size(), '\0');
    TextSink written(text.data());
    writeTopics(*root_, written);
    return text;
}

void Database::parse(const char* text)
{
    const LoadResult result = tryParse(text);
    if (result.status == LoadStatus::syntaxError) {
        fatal("%s", result.message.chars());
    }
}

LoadResult Database::tryParse(const char* text)
{
    root_->clear();
    LoadResult result;
    const char* start = text != nullptr ? text : "";
    try {
        Parser parser(start, *root_);
        parser.run();
        if (parser.leftover() != nullptr) {
            result.damage.format("text no topic holds from byte %d on", static_cast<int>(parser.leftover() - start));
        } else if (parser.stray() != nullptr) {
            result.damage.format("text before a topic at byte %d", static_cast<int>(parser.stray() - start));
        } else if (parser.namelessLine() != 0) {
            result.damage.format("an entry without a name at line %d", parser.namelessLine());
        } else if (parser.flagLikeLine() != 0) {
            result.damage.format("an entry whose name reads as a flag at line %d", parser.flagLikeLine());
        }
    } catch (const SyntaxError& error) {
        root_->clear();
        result.status = LoadStatus::syntaxError;
        result.line = error.line;
        result.message.format("Database %s error line %d: %s", name(), error.line, error.message);
    }
    return result;
}

} // namespace Ombrel
