#include "base/values.h"

namespace base {

double Value::GetDouble() const {
  if (is_double()) return double_;
  if (is_int()) return int_;
  return 0.0;
}

const std::string& Value::GetString() const {
  static const std::string* const empty = new std::string();
  return is_string() ? string_ : *empty;
}

const Value* Value::Find(std::string_view key) const {
  if (!is_dict()) return nullptr;
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : &children_[it->second];
}

std::optional<int> Value::FindIntKey(std::string_view key) const {
  const Value* value = Find(key);
  if (!value || !value->is_int()) return std::nullopt;
  return value->int_;
}

std::optional<bool> Value::FindBoolKey(std::string_view key) const {
  const Value* value = Find(key);
  if (!value || !value->is_bool()) return std::nullopt;
  return value->bool_;
}

const std::string* Value::FindStringKey(std::string_view key) const {
  const Value* value = Find(key);
  if (!value || !value->is_string()) return nullptr;
  return &value->string_;
}

void Value::Set(std::string_view key, Value value) {
  if (!is_dict()) return;
  const auto it = index_.find(key);
  if (it != index_.end()) {
    children_[it->second] = std::move(value);
    return;
  }
  index_.emplace(std::string(key), keys_.size());
  keys_.emplace_back(key);
  children_.push_back(std::move(value));
}

void Value::Append(Value value) {
  if (!is_list()) return;
  children_.push_back(std::move(value));
}

}  // namespace base
