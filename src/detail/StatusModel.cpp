#include "detail/StatusModel.h"

#include "store/OfflineDataModel.h"

namespace drovel {

struct StatusModel::Road {
    QPointer<QObject> delegateLifetime;
    bool delegateHasLifetime = false;
    StatusModelDelegate *delegate = nullptr;
};

std::shared_ptr<StatusModel> StatusModel::make()
{
    return std::shared_ptr<StatusModel>(new StatusModel);
}

// Made while the session singleton is being made: nothing here may reach it.
StatusModel::StatusModel() : offlineModel(OfflineDataModel::make()), d(std::make_unique<Road>()) {}

StatusModel::~StatusModel() = default;

void StatusModel::setDelegate(StatusModelDelegate *delegate, QObject *lifetime)
{
    d->delegate = delegate;
    d->delegateLifetime = lifetime;
    d->delegateHasLifetime = lifetime != nullptr;
}

StatusModelDelegate *StatusModel::delegate() const
{
    if (d->delegateHasLifetime && d->delegateLifetime.isNull())
        return nullptr;
    return d->delegate;
}

} // namespace drovel
