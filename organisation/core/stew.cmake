# Steward reimbursement, representatives and the gift catalogue: their rules and database work.
list(APPEND ORGANISATION_CORE_SOURCES
    core/StewardReimbursement.cpp
    core/KrqRepresentativeRules.cpp
    core/PcfGiftCatalogue.cpp
)
