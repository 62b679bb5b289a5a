/*
 * Lays out a row of thumbnails on a panel, each with a delete button over its top left corner.
 * AddThumbnail places a new pair at NextLeft, widens the panel and passes clicks to the handlers
 * given to the constructor. RemoveThumbnail destroys a component, whose destructor hides its
 * widgets and deletes them later, and then closes the gap. Both use the same spacing of 10, so a
 * change to it has to be made in each.
 */
#include "entry/PhotoStrip.h"

#include <QPainter>

#include "platform/qt/Handlers.h"
#include "store/DataFile.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {
namespace {

// What a thumbnail that cannot be read shows instead.
QImage Placeholder() {
    QImage image(130, 98, QImage::Format_RGB32);
    image.fill(QColor(232, 232, 232));
    QPainter p(&image);
    p.setPen(QColor(160, 160, 160));
    // The outline of drawRect reaches one pixel beyond the given width and height, so 129 x 97
    // keeps the right and bottom edges inside the image.
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(96, 96, 96));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("写真を表示\nできません"));
    return image;
}

}  // namespace

// The widgets are held by raw pointer and also have the panel as parent, so this has to run while
// the panel still exists.
TNikkiPhotoComponent::~TNikkiPhotoComponent() {
    // Deferred: the delete button whose click removes this component is still
    // handling that click.
    if (Image) {
        Image->hide();
        Image->deleteLater();
    }
    if (DeleteButton) {
        DeleteButton->hide();
        DeleteButton->deleteLater();
    }
}

TNikkiPhotoComponentList::TNikkiPhotoComponentList(QWidget* ownerForm, QWidget* stripPanel, ImageClick onImage,
                                                   ButtonClick onButton)
    : ownerForm_(ownerForm), stripPanel_(stripPanel), onImage_(std::move(onImage)), onButton_(std::move(onButton)) {}

// Two thumbnails 130 and 98 wide give 10 + 140 + 108 = 258; an empty strip gives 10.
int TNikkiPhotoComponentList::NextLeft() const {
    int left = 10;
    for (const auto& c : items_) {
        left += c->Image->width() + 10;
    }
    return left;
}

TNikkiPhotoComponent* TNikkiPhotoComponentList::AddThumbnail(const std::string& no,
                                                             const std::filesystem::path& thumbnail, bool shown) {
    const int left = NextLeft();
    auto c = std::make_unique<TNikkiPhotoComponent>();
    c->PhotoNo = no;
    // The tag is 0 for a number that does not parse; PhotoNo keeps the text itself and is what
    // RemoveThumbnail compares.
    const int tag = ToIntDef(no, 0);

    c->Image = new TTurboImage(stripPanel_);
    c->Image->setObjectName(QStringLiteral("Thumbnail%1").arg(tag));
    c->Image->Tag = tag;
    c->Image->AutoSize = true;
    try {
        c->Image->LoadFromFile(thumbnail);
    } catch (const std::exception& e) {
        LogFileProblem("cannot show", thumbnail, e.what());
        c->Placeholder = true;
        c->Image->SetBitmap(Placeholder());
    }
    // The width is read here, so the picture or its placeholder has to be set first.
    stripPanel_->resize(left + c->Image->width() + 10, stripPanel_->height());
    c->Image->move(left, 5);
    if (onImage_) {
        On(c->Image, &TTurboImage::Click, ownerForm_, [cb = onImage_](TTurboImage* img) { cb(img); });
    }
    c->Image->show();

    // Created after the image, the button lies above it among the panel's children and stays
    // clickable at the same position.
    c->DeleteButton = new QPushButton(QStringLiteral("削除"), stripPanel_);
    c->DeleteButton->setObjectName(QStringLiteral("DeleteButton%1").arg(tag));
    c->DeleteButton->setProperty("Tag", tag);
    c->DeleteButton->setGeometry(left, 5, 35, 20);
    c->DeleteButton->setFocusPolicy(Qt::NoFocus);
    c->DeleteButton->setAutoDefault(false);
    if (onButton_) {
        QPushButton* button = c->DeleteButton;
        On(button, &QPushButton::clicked, ownerForm_, [cb = onButton_, button] { cb(button); });
    }
    c->DeleteButton->setVisible(shown);

    items_.push_back(std::move(c));
    return items_.back().get();
}

// With widths 130, 100 and 130 the left edges are 10, 150 and 260; removing the second moves the
// third to 150. An unknown number removes nothing, and the loop then sets the positions the items
// already have.
void TNikkiPhotoComponentList::RemoveThumbnail(const std::string& no) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& c) { return c->PhotoNo == no; });
    if (it != items_.end()) {
        items_.erase(it);
    }
    int left = 10;
    for (const auto& c : items_) {
        c->Image->move(left, c->Image->y());
        c->DeleteButton->move(left, c->DeleteButton->y());
        left += c->Image->width() + 10;
    }
}

std::vector<std::string> TNikkiPhotoComponentList::PhotoNos() const {
    std::vector<std::string> out;
    for (const auto& c : items_) {
        out.push_back(c->PhotoNo);
    }
    return out;
}

}  // namespace harvelle::ui
