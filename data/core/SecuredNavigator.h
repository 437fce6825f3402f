#pragma once

// What role security asks of a navigator, so that the data layer needs no navigator class.

class TDataSource;

namespace data {

/// A navigator whose editing buttons role security takes away while the dataset of its data
/// source lacks the right a button needs, and gives back when the right returns.
class SecuredNavigator
{
public:
    enum class EditButton { Edit, Insert, Delete, Post, Cancel };

    virtual ~SecuredNavigator() = default;
    /// The data source the navigator works on; null when it has none.
    virtual TDataSource *securedDataSource() const = 0;
    virtual bool editButtonShown(EditButton button) const = 0;
    virtual void setEditButtonShown(EditButton button, bool shown) = 0;
};

} // namespace data
