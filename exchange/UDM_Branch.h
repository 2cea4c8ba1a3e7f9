#pragma once

// TFDM_Branch: the branch module. On a branch installation it reads the state the central
// office last gave the branch; the synchronisation with the centre comes with its own area.

#include <QObject>

namespace tavrik::exchange {

class TFDM_Branch : public QObject
{
    Q_OBJECT
public:
    explicit TFDM_Branch(QObject* parent = nullptr);
    void DataModuleCreate();
};

inline TFDM_Branch* FDM_Branch = nullptr;

} // namespace tavrik::exchange
