#include "tokenizer/stream_tokenizer.hpp"

#include "services/file_compression.hpp"
#include "tokenizer/sql_import_japanese_decoder.hpp"
#include "tokenizer/stream_statement_scanner.hpp"

#include <giomm/bufferedinputstream.h>
#include <giomm/converterinputstream.h>
#include <giomm/init.h>
#include <giomm/zlibdecompressor.h>
#include <glib.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace Ostrel {

// ---- SQLImportCountingInputStream ------------------------------------------

namespace {

constexpr guint position_property_id = 0x4f53; // above glibmm's own ids

GObjectGetPropertyFunc inherited_get_property = nullptr;

SQLImportCountingInputStream* wrapper_of(gpointer object)
{
    return dynamic_cast<SQLImportCountingInputStream*>(
        Glib::ObjectBase::_get_current_wrapper(static_cast<GObject*>(object)));
}

} // namespace

SQLImportCountingInputStream::SQLImportCountingInputStream(const Glib::RefPtr<Gio::InputStream>& base_stream)
    : Glib::ObjectBase("OstrelSQLImportCountingInputStream"),
      Glib::ExtraClassInit(&SQLImportCountingInputStream::class_init),
      Gio::FilterInputStream(base_stream)
{
    set_close_base_stream(true);
}

Glib::RefPtr<SQLImportCountingInputStream> SQLImportCountingInputStream::create(
    const Glib::RefPtr<Gio::InputStream>& base_stream)
{
    if (!base_stream) {
        g_warning("SQLImportCountingInputStream::create: no base stream given");
        return {};
    }
    Gio::init();
    return Glib::RefPtr<SQLImportCountingInputStream>(new SQLImportCountingInputStream(base_stream));
}

void SQLImportCountingInputStream::class_init(void* g_class, void*)
{
    auto* object_class = G_OBJECT_CLASS(g_class);
    inherited_get_property = object_class->get_property;
    object_class->get_property = &SQLImportCountingInputStream::get_property_fn;
    g_object_class_install_property(
        object_class, position_property_id,
        g_param_spec_int64("position", "position", "position", G_MININT64, G_MAXINT64, 0,
                           static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    G_INPUT_STREAM_CLASS(g_class)->read_fn = &SQLImportCountingInputStream::read_fn;
}

gssize SQLImportCountingInputStream::read_fn(GInputStream* stream, void* buffer, gsize count,
                                             GCancellable* cancellable, GError** error)
{
    GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
    const gssize got = g_input_stream_read(base, buffer, count, cancellable, error);
    if (got > 0) {
        if (auto* self = wrapper_of(stream)) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->count_ += got;
        }
    }
    return got;
}

void SQLImportCountingInputStream::get_property_fn(GObject* object, guint property_id, GValue* value,
                                                   GParamSpec* pspec)
{
    if (property_id == position_property_id) {
        auto* self = wrapper_of(object);
        g_value_set_int64(value, self ? self->get_position() : 0);
        return;
    }
    if (inherited_get_property)
        inherited_get_property(object, property_id, value, pspec);
}

gint64 SQLImportCountingInputStream::get_position() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

Glib::PropertyProxy_ReadOnly<gint64> SQLImportCountingInputStream::property_position() const
{
    return Glib::PropertyProxy_ReadOnly<gint64>(this, "position");
}

// ---- StreamTokenizer --------------------------------------------------------

namespace {

bool is_blank(std::string_view text)
{
    for (const char c : text) {
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
            return false;
    }
    return true;
}

// A byte-order mark at the start of the text: the character set it names
// and its length.
struct Mark {
    const char* charset = nullptr;
    gsize length = 0;
};

Mark mark_of(const guint8* bytes, gsize n)
{
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return {"UTF-8", 3};
    if (n >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0x00 && bytes[3] == 0x00)
        return {"UTF-32LE", 4};
    if (n >= 4 && bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0xFE && bytes[3] == 0xFF)
        return {"UTF-32BE", 4};
    if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return {"UTF-16LE", 2};
    if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return {"UTF-16BE", 2};
    return {};
}

// Keeps the capacity of a text that held a long statement from outliving it.
void release_if_large(std::string& text)
{
    if (text.capacity() > 4 * StreamTokenizer::default_read_size && text.size() < text.capacity() / 4)
        std::string(text).swap(text);
}

} // namespace

StreamTokenizer::StreamTokenizer(const Glib::RefPtr<Gio::File>& file, const std::string& charset)
    : file_(file), charset_(charset)
{
}

std::shared_ptr<StreamTokenizer> StreamTokenizer::create(const Glib::RefPtr<Gio::File>& file,
                                                         const std::string& charset)
{
    if (!file) {
        g_warning("StreamTokenizer::create: no file given");
        return nullptr;
    }
    Gio::init();
    return std::shared_ptr<StreamTokenizer>(new StreamTokenizer(file, charset));
}

std::int64_t StreamTokenizer::get_bytes_read_from_file() const
{
    Glib::RefPtr<SQLImportCountingInputStream> counter;
    {
        std::lock_guard<std::mutex> lock(counter_mutex_);
        counter = counter_;
    }
    return counter ? counter->get_position() : 0;
}

Glib::RefPtr<Gio::InputStream> StreamTokenizer::open_text_input(
    const Glib::RefPtr<Gio::File>& file, const std::string& charset,
    const Glib::RefPtr<SQLImportCountingInputStream>& counter)
{
    if (!file) {
        g_warning("StreamTokenizer::open_text_input: no file given");
        return {};
    }
    Gio::init();

    // The counter sits below the decompressor: it counts the file's bytes.
    Glib::RefPtr<Gio::InputStream> source;
    if (counter) {
        if (Services::FileCompression::is_gzip(file))
            source = Gio::ConverterInputStream::create(
                counter, Gio::ZlibDecompressor::create(Gio::ZLIB_COMPRESSOR_FORMAT_GZIP));
        else
            source = counter;
    } else {
        source = Services::FileCompression::open_input(file);
    }

    // Up to four bytes for the byte-order mark; a short read is topped up.
    auto buffered = Gio::BufferedInputStream::create(source);
    while (buffered->get_available() < 4) {
        if (buffered->fill(static_cast<gssize>(4 - buffered->get_available())) <= 0)
            break;
    }
    gsize available = 0;
    const auto* bytes = static_cast<const guint8*>(buffered->peek_buffer(available));
    const Mark mark = mark_of(bytes, available);
    if (mark.length > 0)
        buffered->skip(mark.length);

    auto decoder = SQLImportJapaneseDecoder::for_charset(mark.charset != nullptr ? mark.charset : charset);
    return Gio::ConverterInputStream::create(buffered, decoder);
}

bool StreamTokenizer::emit(const std::string& statement, bool final)
{
    if (is_cancelled.load())
        return false;
    signal_on_query_.emit(statement, final);
    return true;
}

void StreamTokenizer::start()
{
    error_message.reset();
    scanned_bytes_ = 0;
    peak_held_bytes_ = 0;

    Glib::RefPtr<Gio::InputStream> text;
    Glib::RefPtr<SQLImportCountingInputStream> counter;
    try {
        counter = SQLImportCountingInputStream::create(file_->read());
        {
            std::lock_guard<std::mutex> lock(counter_mutex_);
            counter_ = counter;
        }
        text = open_text_input(file_, charset_, counter);
        read_statements(text);
        text->close();
    } catch (const Glib::Error& error) {
        error_message = error.what();
        try {
            if (text)
                text->close();
            else if (counter)
                counter->close();
        } catch (const Glib::Error&) {
            // The first error is the one reported.
        }
    }
}

void StreamTokenizer::read_statements(const Glib::RefPtr<Gio::InputStream>& text)
{
    std::vector<char> buffer(read_size_);
    StreamStatementScanner scanner;
    // `statement`: the text after the last statement end. `pending`: the
    // last complete statement, held until something other than white space
    // or comments follows it, so that the final one is known as final.
    std::string statement;
    std::string pending;
    bool has_pending = false;

    auto note_held = [&] {
        const std::size_t held = statement.size() + pending.size();
        if (held > peak_held_bytes_)
            peak_held_bytes_ = held;
    };

    while (!is_cancelled.load()) {
        const gssize got = text->read(buffer.data(), buffer.size());
        if (got <= 0)
            break;
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
        std::size_t pos = 0;
        std::size_t from = 0;
        while (auto end = scanner.next_end(piece, pos)) {
            statement.append(piece.substr(from, *end + 1 - from));
            from = *end + 1;
            note_held();
            if (has_pending) {
                if (!emit(pending, false))
                    return;
            }
            pending.swap(statement);
            statement.clear();
            release_if_large(statement);
            has_pending = true;
        }
        statement.append(piece.substr(from));
        note_held();
        scanned_bytes_ = scanner.scanned_bytes();
        if (has_pending && scanner.code_since_end()) {
            if (!emit(pending, false))
                return;
            has_pending = false;
            pending.clear();
            release_if_large(pending);
        }
    }
    if (is_cancelled.load())
        return;

    scanner.finish();
    if (has_pending) {
        if (scanner.code_since_end()) {
            // A last statement without terminator.
            if (emit(pending, false))
                emit(statement, true);
            return;
        }
        // Only comments or white space follow the last statement: they go
        // with it, blanks dropped.
        if (!is_blank(statement))
            pending += statement;
        emit(pending, true);
        return;
    }
    if (!is_blank(statement))
        emit(statement, true);
}

} // namespace Ostrel
