#pragma once
// The strip of thumbnails at the bottom of the editor and the viewer.

#include <QPushButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/PictureBox.h"
#include "photos/PhotoStore.h"

namespace harvelle::ui {

// One thumbnail with its delete button. The inherited catalogue fields stay empty.
class TNikkiPhotoComponent final : public TNikkiPhoto {
public:
    TNikkiPhotoComponent() = default;
    ~TNikkiPhotoComponent();
    TNikkiPhotoComponent(const TNikkiPhotoComponent&) = delete;
    TNikkiPhotoComponent& operator=(const TNikkiPhotoComponent&) = delete;

    std::string PhotoNo;
    // The thumbnail file could not be read: Image shows a placeholder.
    bool Placeholder = false;
    TTurboImage* Image = nullptr;
    QPushButton* DeleteButton = nullptr;
};

class TNikkiPhotoComponentList final {
public:
    using ImageClick = std::function<void(TTurboImage*)>;
    using ButtonClick = std::function<void(QPushButton*)>;

    // The created controls belong to ownerForm and sit on stripPanel; every
    // thumbnail and delete button gets the given click handler.
    TNikkiPhotoComponentList(QWidget* ownerForm, QWidget* stripPanel, ImageClick onImage, ButtonClick onButton);

    // A thumbnail file that cannot be read shows as a placeholder of 130 x 98:
    // the photo stays on the strip.
    TNikkiPhotoComponent* AddThumbnail(const std::string& no, const std::filesystem::path& thumbnail, bool shown);
    void RemoveThumbnail(const std::string& no);
    int NextLeft() const;

    std::size_t Count() const { return items_.size(); }
    TNikkiPhotoComponent* operator[](std::size_t i) const { return items_[i].get(); }
    std::vector<std::string> PhotoNos() const;

private:
    QWidget* ownerForm_;
    QWidget* stripPanel_;
    ImageClick onImage_;
    ButtonClick onButton_;
    std::vector<std::unique_ptr<TNikkiPhotoComponent>> items_;
};

}  // namespace harvelle::ui
