/*
 * Pins the CString helpers' behaviour at the edges. Left, Mid and Right clamp counts and starts to
 * the text instead of failing, and Find and ReverseFind give -1 for a miss or a start past the
 * end. MakeLower and MakeUpper change ASCII letters only, and edits return counts or the new
 * length. The array and map keep insertion order and exact-case keys.
 */
#include "platform/core/cstring.h"

#include <gtest/gtest.h>

TEST(CStringTest, SubstringsClampToTheText) {
    CString text = "Setup.ini";
    EXPECT_EQ(text.Left(5), "Setup");
    EXPECT_EQ(text.Left(50), "Setup.ini");
    EXPECT_EQ(text.Left(-1), "");
    EXPECT_EQ(text.Mid(6), "ini");
    EXPECT_EQ(text.Mid(6, 100), "ini");
    EXPECT_EQ(text.Mid(20), "");
    EXPECT_EQ(text.Right(3), "ini");
    EXPECT_EQ(text.Right(30), "Setup.ini");
}

TEST(CStringTest, FindReportsMinusOneWhenAbsentOrOutOfRange) {
    CString text = "a\\b\\c";
    EXPECT_EQ(text.Find('\\'), 1);
    EXPECT_EQ(text.Find('\\', 2), 3);
    EXPECT_EQ(text.Find("b\\"), 2);
    EXPECT_EQ(text.Find('x'), -1);
    EXPECT_EQ(text.Find('a', 99), -1);
    EXPECT_EQ(text.ReverseFind('\\'), 3);
}

TEST(CStringTest, CaseChangesTouchAsciiLettersOnly) {
    // The two hex-escaped bytes lie outside ASCII and must come through both case changes
    // untouched.
    CString text = "C:\\Program Files\\\xC3\x84pfel.EXE";
    text.MakeLower();
    EXPECT_EQ(text, "c:\\program files\\\xC3\x84pfel.exe");
    text.MakeUpper();
    EXPECT_EQ(text, "C:\\PROGRAM FILES\\\xC3\x84PFEL.EXE");
}

TEST(CStringTest, EditingOperations) {
    CString text = "abcabc";
    EXPECT_EQ(text.Replace("bc", "X"), 2);
    EXPECT_EQ(text, "aXaX");
    // An empty pattern replaces nothing and reports 0.
    EXPECT_EQ(text.Replace("", "Y"), 0);
    // Insert and Delete return the new length: "a--XaX" is 6 long. A Delete starting past the end
    // changes nothing and still returns 4.
    EXPECT_EQ(text.Insert(1, "--"), 6);
    EXPECT_EQ(text, "a--XaX");
    EXPECT_EQ(text.Delete(1, 2), 4);
    EXPECT_EQ(text, "aXaX");
    EXPECT_EQ(text.Delete(10, 2), 4);

    CString padded = " \t value \r\n";
    padded.TrimLeft();
    padded.TrimRight();
    EXPECT_EQ(padded, "value");

    CString formatted;
    formatted.Format("%d-%s", -1, "x");
    EXPECT_EQ(formatted, "-1-x");
}

TEST(CStringTest, CollectionsKeepOrderAndExactKeys) {
    CStringArray names;
    names.Add("b");
    names.Add("a");
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], "b");

    CMapStringToString map;
    map.SetAt("Title", "x");
    CString value;
    EXPECT_TRUE(map.Lookup("Title", value));
    EXPECT_EQ(value, "x");
    // Keys are case-sensitive, so "title" misses the key stored as "Title".
    EXPECT_FALSE(map.Lookup("title", value));
    EXPECT_TRUE(map.RemoveKey("Title"));
    EXPECT_TRUE(map.IsEmpty());
}
