#pragma once

#include <giomm/file.h>
#include <giomm/filterinputstream.h>
#include <giomm/inputstream.h>
#include <glibmm/extraclassinit.h>
#include <glibmm/propertyproxy.h>
#include <sigc++/signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Ostrel {

// A filter stream that counts the bytes read through it, for progress shown
// from another thread. Closing it closes the base stream. Its read-only
// property "position" is the count.
class SQLImportCountingInputStream : public Glib::ExtraClassInit, public Gio::FilterInputStream {
public:
    static Glib::RefPtr<SQLImportCountingInputStream> create(const Glib::RefPtr<Gio::InputStream>& base_stream);

    // Bytes read so far; safe from any thread.
    gint64 get_position() const;

    Glib::PropertyProxy_ReadOnly<gint64> property_position() const;

protected:
    explicit SQLImportCountingInputStream(const Glib::RefPtr<Gio::InputStream>& base_stream);

private:
    // The type's class: read counts, "position" reads the count.
    static void class_init(void* g_class, void* class_data);
    static gssize read_fn(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                          GError** error);
    static void get_property_fn(GObject* object, guint property_id, GValue* value, GParamSpec* pspec);

    mutable std::mutex mutex_;
    gint64 count_ = 0;
};

// Reads an SQL script file of any size (any character set of the import,
// optionally gzip-compressed) and hands out its statements one at a time
// through "on-query", holding only the statement being read and a read buffer
// of fixed size. Statement ends are found by the statement splitter's general
// rules, read once over the text as it arrives.
//
// A tokenizer serves one file: start() runs on a worker thread, while other
// threads may set is_cancelled and read get_bytes_read_from_file().
class StreamTokenizer {
public:
    // Reads of decoded text.
    static constexpr std::size_t default_read_size = 64 * 1024;

    // Nothing is opened yet. A null file is refused with a warning.
    static std::shared_ptr<StreamTokenizer> create(const Glib::RefPtr<Gio::File>& file, const std::string& charset);

    StreamTokenizer(const StreamTokenizer&) = delete;
    StreamTokenizer& operator=(const StreamTokenizer&) = delete;

    // Stop request, from any thread: no statement is emitted after the one
    // in progress, and start() returns.
    std::atomic<bool> is_cancelled{false};

    // Why reading ended early; none when the file was read to its end or
    // reading was cancelled. Written before start() returns.
    std::optional<std::string> error_message;

    // Reads the whole file on the calling thread, emitting "on-query" for
    // each statement in file order. Each statement runs from just after the
    // previous statement's ";" through its own ";" (white space and comments
    // before it included); the boolean is true only for the last one, which
    // is emitted when the file ends: the text after the last ";" when it
    // holds a statement without terminator, else the last statement, with
    // the comments that follow it. White space after the last ";" is
    // dropped, and a blank file emits nothing. Failures land in
    // error_message; the streams are closed before returning.
    void start();

    // Raw bytes taken from the file so far (compressed bytes for a gzip
    // file); 0 before start(). Safe from any thread.
    std::int64_t get_bytes_read_from_file() const;

    // The file's text as UTF-8: gunzipped when the file is gzip, its
    // byte-order mark (UTF-8, UTF-32LE/BE, UTF-16LE/BE) choosing the
    // character set over `charset` and skipped. With `counter` (a counting
    // stream over the opened file) the file's bytes are read through it.
    // Throws Glib::Error (file system, gzip, "The encoding <name> is not
    // supported").
    static Glib::RefPtr<Gio::InputStream> open_text_input(const Glib::RefPtr<Gio::File>& file,
                                                          const std::string& charset,
                                                          const Glib::RefPtr<SQLImportCountingInputStream>& counter);

    // "on-query": the statement text and whether it is the final one.
    sigc::signal<void(const std::string&, bool)>& signal_on_query() { return signal_on_query_; }

    // Size of each read of decoded text; any size from 1 works.
    void set_read_size(std::size_t size) { read_size_ = size == 0 ? 1 : size; }

    // Counters of the last start(): bytes of text read by the statement
    // scanner (each once), and the most text held at once (statements not
    // yet emitted, the read buffer aside).
    std::uint64_t scanned_bytes() const { return scanned_bytes_; }
    std::size_t peak_held_bytes() const { return peak_held_bytes_; }

protected:
    StreamTokenizer(const Glib::RefPtr<Gio::File>& file, const std::string& charset);

private:
    void read_statements(const Glib::RefPtr<Gio::InputStream>& text);
    // False when cancelled (nothing emitted).
    bool emit(const std::string& statement, bool final);

    Glib::RefPtr<Gio::File> file_;
    std::string charset_;
    mutable std::mutex counter_mutex_;
    Glib::RefPtr<SQLImportCountingInputStream> counter_;
    sigc::signal<void(const std::string&, bool)> signal_on_query_;
    std::size_t read_size_ = default_read_size;
    std::uint64_t scanned_bytes_ = 0;
    std::size_t peak_held_bytes_ = 0;
};

using StreamTokenizerPtr = std::shared_ptr<StreamTokenizer>;

} // namespace Ostrel
