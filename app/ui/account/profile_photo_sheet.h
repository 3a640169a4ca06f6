#pragma once

#include <QCoroTask>
#include <QMetaType>

#include <optional>

class QWidget;

enum class ProfilePhotoChoice { camera, gallery, remove };
Q_DECLARE_METATYPE(ProfilePhotoChoice)

// The sheet "profile-photo-sheet": take a photo (only with offerCamera), choose one, remove the
// current one (only with hasPhoto), Cancel. None when cancelled or dismissed.
QCoro::Task<std::optional<ProfilePhotoChoice>> showProfilePhotoSheet(QWidget *context, bool offerCamera,
                                                                     bool hasPhoto);
