#ifndef BASE_VALUES_H_
#define BASE_VALUES_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// A JSON value: null, boolean, 32-bit integer, double, UTF-8 string,
// dictionary or list. Numbers that are whole and fit in 32 signed bits are
// INTEGER; every other number is DOUBLE.
class Value {
 public:
  enum class Type : unsigned char {
    NONE = 0,
    BOOLEAN,
    INTEGER,
    DOUBLE,
    STRING,
    DICT,
    LIST,
  };

  Value() = default;
  explicit Value(Type type) : type_(type) {}
  explicit Value(bool value) : type_(Type::BOOLEAN), bool_(value) {}
  explicit Value(int value) : type_(Type::INTEGER), int_(value) {}
  explicit Value(double value) : type_(Type::DOUBLE), double_(value) {}
  explicit Value(std::string value)
      : type_(Type::STRING), string_(std::move(value)) {}
  explicit Value(std::string_view value) : Value(std::string(value)) {}
  explicit Value(const char* value) : Value(std::string(value)) {}

  Type type() const { return type_; }
  bool is_none() const { return type_ == Type::NONE; }
  bool is_bool() const { return type_ == Type::BOOLEAN; }
  bool is_int() const { return type_ == Type::INTEGER; }
  bool is_double() const { return type_ == Type::DOUBLE; }
  bool is_string() const { return type_ == Type::STRING; }
  bool is_dict() const { return type_ == Type::DICT; }
  bool is_list() const { return type_ == Type::LIST; }

  // Each returns the stored value of its type; on another type it returns
  // false, 0, 0.0 or an empty string. GetDouble also serves integers.
  bool GetBool() const { return is_bool() && bool_; }
  int GetInt() const { return is_int() ? int_ : 0; }
  double GetDouble() const;
  const std::string& GetString() const;

  // Dictionary look-ups. A member of another type counts as missing, and on
  // a value that is no dictionary every look-up finds nothing.
  const Value* Find(std::string_view key) const;
  std::optional<int> FindIntKey(std::string_view key) const;
  std::optional<bool> FindBoolKey(std::string_view key) const;
  const std::string* FindStringKey(std::string_view key) const;

  // Dictionary: stores value under key, replacing an earlier member of that
  // name (the last duplicate key wins). Does nothing on a non-dictionary.
  void Set(std::string_view key, Value value);
  // Dictionary members in the order first stored.
  size_t DictSize() const { return is_dict() ? keys_.size() : 0; }

  // List: appends. Does nothing on a non-list.
  void Append(Value value);
  // List elements, or dictionary member values in member order.
  const std::vector<Value>& GetList() const { return children_; }

 private:
  Type type_ = Type::NONE;
  bool bool_ = false;
  int int_ = 0;
  double double_ = 0.0;
  std::string string_;
  // Dictionary keys, parallel to children_ for a dictionary.
  std::vector<std::string> keys_;
  std::vector<Value> children_;
  // Dictionary key to its position, so that big documents stay linear.
  std::map<std::string, size_t, std::less<>> index_;
};

}  // namespace base

#endif  // BASE_VALUES_H_
