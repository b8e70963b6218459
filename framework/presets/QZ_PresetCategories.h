// A vocabulary of preset tags read from a table text: a two-level list of categories with
// subcategories ("Basses/Bass:Acoustic, Analogue|Other:Initialize"), or a flat list (features,
// characters). Every node has a canonical name and up to 31 aliases. Keeps a selection that
// it reads from and writes to the comma-separated meta text form ("Basses:Acoustic, Other").
// One instance per list, used by its owner on one thread (the tagger view, the NKS mapping).
#pragma once

#include <string>

class QZ_PresetCategories
{
public:
    static constexpr int kMaxNames = 32;

    explicit QZ_PresetCategories(const char* table);
    QZ_PresetCategories(const QZ_PresetCategories&) = delete;
    QZ_PresetCategories& operator=(const QZ_PresetCategories&) = delete;
    ~QZ_PresetCategories();

    int getNumCategories() const;
    // 0 for an index out of range.
    int getNumSubCategories(int category) const;
    int getMaxNumSubCategories() const;
    // Canonical names; null when out of range.
    const char* getCategoryName(int category) const;
    const char* getSubCategoryName(int category, int subCategory) const;
    // Name number k (0 is the canonical name); null when out of range.
    const char* getCategoryAlias(int category, int k) const;
    const char* getSubCategoryAlias(int category, int subCategory, int k) const;

    // True when a category has the name or alias; the name becomes the canonical one.
    bool findCategory(std::string& name) const;
    // True when a category of that name or alias has such a subcategory; both names become
    // the canonical ones. Every category carrying the name is tried in order.
    bool findSubCategory(std::string& category, std::string& subCategory) const;

    // The selected byte of the category when subCategory is negative, else of the
    // subcategory; out-of-range indices read 0 and write nothing.
    int isSelected(int category, int subCategory) const;
    void setSelected(int value, int category, int subCategory);
    void clearSelection();

    // Selects the items of a selection text; unknown categories are traced and skipped.
    void parseSelection(const char* text, bool clearFirst);
    // Writes the selection as items "category:subcategory" or "category", joined by ", ";
    // never more than size - 1 characters plus the NUL.
    void formatSelection(char* out, int size) const;

    // Tag nodes alive in the process (diagnostics).
    static int getLiveTagCount();

    struct Tag;

private:
    Tag* category(int n) const;
    Tag* subCategory(int n, int m) const;
    Tag* head = nullptr;
};
