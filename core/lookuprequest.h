#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace quorix {

// The regional Internet registry that keeps the record of an address.
enum Registry : qint32 { RIPE = 0, ARIN = 1, APNIC = 2, NoRegistry = 3 };

// Outcome of checking the typed address text.
struct AddressCheck {
    int rejectedAtStep =
        0;             // 10 (empty), 70 (not four parts) or 110 (a part not numeric); 0 if valid
    QStringList parts; // the four parts of a valid text

    bool isValid() const { return rejectedAtStep == 0; }
};

// What one lookup asks for; the query address is serverBase followed by queryPath.
struct LookupRequest {
    Registry registryChoice = NoRegistry;
    QString serverBase;
    QString queryPath;

    QString queryAddress() const { return serverBase + queryPath; }
};

// Optional blanks, optional sign, decimal digits, optional exponent, optional blanks;
// nothing else is a number, nor is a value too large for a double.
std::optional<double> numericValue(const QString &text);

AddressCheck checkAddress(const QString &addressText);

// Takes the first part of a valid address.
Registry chooseRegistry(const QString &firstPart);

// The address text goes into the query exactly as typed.
LookupRequest lookupRequestFor(Registry registry, const QString &addressText);

} // namespace quorix
