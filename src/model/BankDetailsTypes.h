#pragma once

namespace drovel {

// The parts of a postal address of the payout account.
enum class AddressDetails { city, line1, line2, postalCode, state };

// The rows of the payout form's personal section.
enum class PersonalDetails { firstName = 0, lastName = 1, dateOfBirth = 2, countryNCurrency = 3 };

// The rows the payout form's bank section can show.
enum class BankDetailTypes {
    accountNo = 0, routingNumber = 1, accountType = 2, businessName = 3, taxId = 4, additionalOwners = 5,
    personalIdNumber = 6, email = 7, phoneNumber = 8, companyPhoneNumber = 9, ssnLastFour = 10,
    ssnLastFourProvided = 11, verificationDoc = 12
};

// The sections of the payout form.
enum class BankDetailsType {
    personalDetails = 0, bankDetails = 1, address = 2, personalAddress = 3, ssn = 4, personalIdNo = 5, document = 6,
    additionalDocumnet = 7, documentPurpose = 8
};

} // namespace drovel
