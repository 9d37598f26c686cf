/*
 * Parses JSON text into one value while noting names given twice, then hands out typed members of
 * a top-level object. parse_strict_json lets nlohmann's SAX parser drive DocumentBuilder, which
 * puts values straight into the document through place and keeps a stack of the containers still
 * open. A builder method that returns false stops the parse and leaves its reason in error_.
 * JsonObjectReader keeps the finished document, and its typed readers go through member, which
 * refuses a repeated name.
 */
#include "support/strict_json.hpp"

#include <unordered_map>

namespace tovira::support {
namespace {

// Builds the document from parser events. Each open object indexes its names in a hash map,
// so a repeated name is found without scanning the (ordered, vector-backed) object.
class DocumentBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  DocumentBuilder(StrictJson& doc, const JsonLimits& limits) : doc_(doc), limits_(limits) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(number_integer_t v) { return put(v); }
  bool number_unsigned(number_unsigned_t v) { return put(v); }
  bool number_float(number_float_t v, const string_t&) { return put(v); }
  bool string(string_t& v) { return put(std::move(v)); }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    stack_.back().key = std::move(name);
    return true;
  }

  // Cuts the library's tag off the front of the message, so "[json.exception.parse_error.101]
  // parse error at ..." is kept as "parse error at ...".
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = error.what();
    auto bracket = error_.find("] ");
    if (error_.starts_with("[json.exception") && bracket != std::string::npos)
      error_.erase(0, bracket + 2);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // The container pointer stays good while the entry is on the stack: values go only to the
  // innermost container, so no outer vector can grow and move its elements until the inner one is
  // closed.
  struct Open {
    Json* container;
    std::unordered_map<std::string, std::size_t> names;  // objects: name -> member index
    std::string key;                                     // objects: the name being read
  };

  // Where the next value goes; nullptr once a repeated name is refused.
  Json* place(Json value) {
    if (stack_.empty()) {
      doc_.value = std::move(value);
      return &doc_.value;
    }
    Open& parent = stack_.back();
    if (parent.container->is_array()) {
      parent.container->push_back(std::move(value));
      return &parent.container->back();
    }
    auto& members = parent.container->get_ref<Json::object_t&>();
    // members.size() is the index a new member will take. For {"a":1,"b":2,"a":3} the map holds a
    // at 0 and b at 1; the third member finds index 0 and overwrites it, giving {"a":3,"b":2}, so
    // a repeated name keeps its first position.
    auto [at, added] = parent.names.try_emplace(parent.key, members.size());
    if (added) {
      // The base vector's own insert: the ordered map's would search every member first.
      members.emplace_back(std::move(parent.key), std::move(value));
      return &members.back().second;
    }
    if (!note_repeated(parent.key)) return nullptr;
    Json& slot = (members.begin() + static_cast<std::ptrdiff_t>(at->second))->second;
    slot = std::move(value);
    return &slot;
  }

  bool note_repeated(const std::string& name) {
    // With one container open, the object being filled is the document's root; deeper repeats
    // reach only first_repeated_member.
    if (stack_.size() == 1) doc_.repeated_members.insert(name);
    if (!doc_.first_repeated_member) doc_.first_repeated_member = name;
    if (!limits_.refuse_repeated_members) return true;
    error_ = "duplicate member \"" + name + "\"";
    return false;
  }

  bool put(Json value) { return place(std::move(value)) != nullptr; }

  bool open(Json container) {
    // Tested before anything is stored: at a limit of 128, the 129th nested container is refused.
    if (stack_.size() >= limits_.max_depth) {
      error_ = "JSON nested deeper than " + std::to_string(limits_.max_depth) + " levels";
      return false;
    }
    Json* at = place(std::move(container));
    if (!at) return false;
    stack_.push_back(Open{at, {}, {}});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  StrictJson& doc_;
  const JsonLimits& limits_;
  std::vector<Open> stack_;
  std::string error_;
};

std::string type_name(const Json& v) {
  if (v.is_number_float()) return "floating point `" + v.dump() + "`";
  if (v.is_number()) return "integer `" + v.dump() + "`";
  if (v.is_string()) return "string " + v.dump();
  return v.type_name();
}

std::string invalid_type(const Json& v, std::string_view expected, std::string_view name) {
  return "invalid type: " + type_name(v) + ", expected " + std::string(expected) + " for `" +
         std::string(name) + "`";
}

}  // namespace

Result<StrictJson> parse_strict_json(std::string_view text, JsonLimits limits) {
  if (limits.max_bytes != 0 && text.size() > limits.max_bytes)
    return fail("JSON text longer than " + std::to_string(limits.max_bytes) + " bytes");
  StrictJson doc;
  DocumentBuilder builder(doc, limits);
  // The last argument makes anything but white space after the value an error. When the builder
  // itself stops the parse, its own message is the one returned.
  if (!Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true))
    return fail(builder.error().empty() ? "invalid JSON" : builder.error());
  return doc;
}

Result<JsonObjectReader> JsonObjectReader::parse(std::string_view text) {
  auto doc = parse_strict_json(text);
  if (!doc) return fail(doc.error());
  if (!doc->value.is_object()) return fail(invalid_type(doc->value, "an object", "document"));
  return JsonObjectReader(std::move(*doc));
}

Result<const Json*> JsonObjectReader::member(std::string_view name) const {
  // The repeat test comes first, as the document holds just the last value and would otherwise
  // look ordinary. The pointer returned leads into doc_, so it must not outlive this reader.
  if (doc_.repeated_members.contains(name))
    return fail("duplicate field `" + std::string(name) + "`");
  auto it = doc_.value.find(name);
  return it == doc_.value.end() ? nullptr : &*it;
}

// Null counts as present here, so it fails as a wrong type and not as a missing field.
Result<std::string> JsonObjectReader::required_string(std::string_view name) const {
  auto m = member(name);
  if (!m) return fail(m.error());
  if (!*m) return fail("missing field `" + std::string(name) + "`");
  if (!(*m)->is_string()) return fail(invalid_type(**m, "a string", name));
  return (*m)->get<std::string>();
}

Result<std::optional<std::string>> JsonObjectReader::optional_string(std::string_view name) const {
  auto m = member(name);
  if (!m) return fail(m.error());
  if (!*m || (*m)->is_null()) return std::optional<std::string>{};
  if (!(*m)->is_string()) return fail(invalid_type(**m, "a string", name));
  return (*m)->get<std::string>();
}

Result<std::optional<std::int64_t>> JsonObjectReader::optional_int64(std::string_view name) const {
  auto m = member(name);
  if (!m) return fail(m.error());
  if (!*m || (*m)->is_null()) return std::optional<std::int64_t>{};
  const Json& v = **m;
  // The parser gives negative whole numbers as signed and the others as unsigned, so each kind has
  // its own branch. 9223372036854775807 passes; one more fails, as does 1.0, which arrives as a
  // float.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= INT64_MAX)
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  return fail(invalid_type(v, "i64", name));
}

Result<std::optional<std::vector<std::string>>> JsonObjectReader::optional_string_array(
    std::string_view name) const {
  auto m = member(name);
  if (!m) return fail(m.error());
  if (!*m) return std::optional<std::vector<std::string>>{};
  if (!(*m)->is_array()) return fail(invalid_type(**m, "a sequence", name));
  std::vector<std::string> out;
  // One item of another kind fails the whole array. An empty array gives an empty list, which
  // differs from no value.
  for (const auto& item : **m) {
    if (!item.is_string()) return fail(invalid_type(item, "a string", name));
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace tovira::support
