// CString, CStringArray and CMapStringToString: the framework's string and collection
// types, kept thin over std::string, std::vector and std::unordered_map.
//
// Strings are 8-bit text. Case conversion touches ASCII letters only, so UTF-8 text
// passes through unchanged and a lower-cased path still names the same bytes elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/win32.h"

namespace aqx {

// Case folding for names and paths: ASCII letters only, so other bytes (UTF-8) stay as they are.
constexpr char AsciiLower(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
}
constexpr char AsciiUpper(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
}
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string LowerCopy(std::string_view text);

}  // namespace aqx

struct CRuntimeClass;

// The framework's root class: a common, virtual base. Classes that can be created by name
// answer their record (runtime_class.h); the others have none.
class CObject {
  public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return nullptr; }
};

class CString {
  public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length) : m_text(text, length > 0 ? length : 0) {}
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}
    CString(char ch, int repeat = 1) : m_text(repeat > 0 ? repeat : 0, ch) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    char GetAt(int index) const { return m_text.at(index); }
    void SetAt(int index, char ch) { m_text.at(index) = ch; }
    char operator[](int index) const { return m_text.at(index); }

    operator LPCSTR() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    std::string& str() { return m_text; }

    CString& operator=(const char* text) {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* text) {
        m_text += text ? text : "";
        return *this;
    }
    CString& operator+=(char ch) {
        m_text += ch;
        return *this;
    }

    friend CString operator+(CString left, const CString& right) { return left += right; }
    friend CString operator+(CString left, const char* right) { return left += right; }
    friend CString operator+(const char* left, const CString& right) {
        return CString(left) += right;
    }
    friend CString operator+(CString left, char right) { return left += right; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend auto operator<=>(const CString& a, const CString& b) { return a.m_text <=> b.m_text; }

    // Index of the first occurrence at or after start, or -1.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    void MakeLower();
    void MakeUpper();
    // Inserts at index (clamped to the length); returns the new length.
    int Insert(int index, const char* text);
    // Deletes up to count characters from index; returns the new length.
    int Delete(int index, int count = 1);
    // Replaces every occurrence, case-sensitively; returns the number replaced.
    int Replace(const char* find, const char* replacement);
    void TrimLeft();
    void TrimRight();
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  private:
    std::string m_text;
};

struct CStringHash {
    std::size_t operator()(const CString& s) const { return std::hash<std::string>()(s.str()); }
};

class CStringArray : public CObject {
  public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int Add(const CString& item) {
        m_items.push_back(item);
        return GetSize() - 1;
    }
    const CString& GetAt(int index) const { return m_items.at(index); }
    CString& operator[](int index) { return m_items.at(index); }
    const CString& operator[](int index) const { return m_items.at(index); }
    void RemoveAll() { m_items.clear(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

  private:
    std::vector<CString> m_items;
};

// Keys compare exactly (case-sensitively).
class CMapStringToString : public CObject {
  public:
    explicit CMapStringToString(int /*blockSize*/ = 10) {}
    bool Lookup(const CString& key, CString& value) const {
        auto found = m_map.find(key);
        if (found == m_map.end())
            return false;
        value = found->second;
        return true;
    }
    void SetAt(const CString& key, const CString& value) { m_map[key] = value; }
    bool RemoveKey(const CString& key) { return m_map.erase(key) > 0; }
    int GetCount() const { return static_cast<int>(m_map.size()); }
    bool IsEmpty() const { return m_map.empty(); }
    void RemoveAll() { m_map.clear(); }
    auto begin() const { return m_map.begin(); }
    auto end() const { return m_map.end(); }

  private:
    std::unordered_map<CString, CString, CStringHash> m_map;
};
