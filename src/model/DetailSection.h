#pragma once

namespace drovel {

// The kinds of section a task's detail (and the sign-up and new-task forms) shows.
enum class DETAIL_SECTION {
    jobDetails, notes, signature, image, barcode, invoice, dropdown, text, number, customImage, date,
    checkbox, telephone, email, url, checklist, dateFuture, datePast, dateTime, dateTimeFuture,
    dateTimePast, table, customBarcode, earnings, teams, tags, searchTags, audio, document,
    barcodeVerification, barcodeVerificationBeforeSuccess, documentWithExpiry, conditionalDropdown,
    conditionalCheckbox, Signature
};

} // namespace drovel
