/*
 * Holds a fixed table of radio models and copies it into the shared list RigList, from which a
 * model's name can be looked up by its number. InitRigList must run before GetRigName can find the
 * table's models. An entry has two identities: the first value stored in it is its position in the
 * list, while the lookup goes by the model number.
 */
#include "hardware/modRigList.h"

namespace modRigList {

namespace {

// The texts are pointers to string literals, which last as long as the program, so the table can
// be constexpr. The position in the list is not a member here; InitRigList derives it.
struct Row {
    const char* Description;
    // The key for lookups. The numbers have gaps, such as 101 followed by 103, so one cannot serve
    // as an index into the list.
    int32_t ModelNumber;
    const char* BackendVersion;
    // One of Stable, Beta, Alpha, New or Untested in these rows; it is passed on and not acted
    // upon here.
    const char* Status;
};

// The order of the rows sets each entry's position in RigList, so a row put in the middle moves
// those after it by one. The model numbers rise without duplicates; the lookup does not need the
// order, but of two equal numbers it would find just the first.
constexpr Row Rows[] = {
    {"Hamlib:Dummy", 1, "0.2", "Beta"},
    {"Yaesu:FT-847", 101, "0.2", "Alpha"},
    {"Yaesu:FT-1000D", 103, "0.0.5", "Alpha"},
    {"Yaesu:MARK-V-FT1000MP", 104, "0.0.5", "Alpha"},
    {"Yaesu:FT-747GX", 105, "0.2", "Alpha"},
    {"Yaesu:FT-757GX", 106, "0.3", "Alpha"},
    {"Yaesu:FT-757GXII", 107, "0.2", "Alpha"},
    {"Yaesu:FT-736R", 110, "0.2", "Untested"},
    {"Yaesu:FT-900", 113, "0.1", "New"},
    {"Yaesu:FT-920", 114, "0.3", "Alpha"},
    {"Yaesu:FT-890", 115, "0.1", "Alpha"},
    {"Yaesu:FT-990", 116, "0.1", "Alpha"},
    {"Yaesu:FRG-100", 117, "0.4", "Beta"},
    {"Yaesu:FRG-9600", 118, "0.2", "Untested"},
    {"Yaesu:FRG-8800", 119, "0.2", "Untested"},
    {"Yaesu:FT-817", 120, "0.3", "Beta"},
    {"Yaesu:FT-100", 121, "0.2", "Alpha"},
    {"Yaesu:FT-857", 122, "0.2", "Alpha"},
    {"Yaesu:FT-897", 123, "0.3", "Alpha"},
    {"Yaesu:FT-1000MP", 124, "0.1", "Alpha"},
    {"Yaesu:MARK-V-Field-FT1000MP", 125, "0.0.5", "Alpha"},
    {"Yaesu:VR-5000", 126, "0.2", "Alpha"},
    {"Kenwood:TS-50S", 201, "0.5", "Untested"},
    {"Kenwood:TS-440", 202, "0.5.0.6", "Alpha"},
    {"Kenwood:TS-450S", 203, "0.5", "Beta"},
    {"Kenwood:TS-570D", 204, "0.5", "Beta"},
    {"Kenwood:TS-690S", 205, "0.5", "Alpha"},
    {"Kenwood:TS-711", 206, "0.5.0.6", "Untested"},
    {"Kenwood:TS-790", 207, "0.5", "Alpha"},
    {"Kenwood:TS-811", 208, "0.5.0.6", "Untested"},
    {"Kenwood:TS-850", 209, "0.5.0", "Beta"},
    {"Kenwood:TS-870S", 210, "0.5.0", "Beta"},
    {"Kenwood:TS-940S", 211, "0.5.0.6", "Alpha"},
    {"Kenwood:TS-950SDX", 213, "0.5", "Beta"},
    {"Kenwood:TS-2000", 214, "0.5.2", "Beta"},
    {"Kenwood:R-5000", 215, "0.6", "Alpha"},
    {"Kenwood:TS-570S", 216, "0.5", "Beta"},
    {"Kenwood:TH-D7A", 217, "0.2", "Alpha"},
    {"Kenwood:TH-F7E", 220, "0.2", "Alpha"},
    {"Elecraft:K2", 221, "0.5", "Beta"},
    {"Kenwood:TS-930", 222, "0.5", "Untested"},
    {"Kenwood:TH-G71", 223, "0.2", "Beta"},
    {"Kenwood:TS-680S", 224, "0.5.0", "Beta"},
    {"Kenwood:TS-140S", 225, "0.5.0", "Beta"},
    {"Kenwood:TM-D700", 226, "0.2", "New"},
    {"Kenwood:TM-V7", 227, "0.2", "Beta"},
    {"Kenwood:TS-480", 228, "0.5.0", "New"},
    {"Icom:IC-271", 303, "0.4", "Untested"},
    {"Icom:IC-275", 304, "0.4", "Alpha"},
    {"Icom:IC-471", 306, "0.4", "Untested"},
    {"Icom:IC-475", 307, "0.4", "Untested"},
    {"Icom:IC-706", 309, "0.4", "Untested"},
    {"Icom:IC-706MkII", 310, "0.4", "Untested"},
    {"Icom:IC-706MkIIG", 311, "0.4", "Beta"},
    {"Icom:IC-707", 312, "0.4", "New"},
    {"Icom:IC-718", 313, "0.4", "Alpha"},
    {"Icom:IC-725", 314, "0.4", "Alpha"},
    {"Icom:IC-726", 315, "0.4", "Stable"},
    {"Icom:IC-728", 316, "0.4", "New"},
    {"Icom:IC-735", 319, "0.4", "Alpha"},
    {"Icom:IC-736", 320, "0.4", "New"},
    {"Icom:IC-737", 321, "0.4", "New"},
    {"Icom:IC-746", 323, "0.4", "New"},
    {"Icom:IC-751", 324, "0.4.1", "Beta"},
    {"Icom:IC-756", 326, "0.4", "Untested"},
    {"Icom:IC-756PRO", 327, "0.4", "Untested"},
    {"Icom:IC-761", 328, "0.4", "Stable"},
    {"Icom:IC-765", 329, "0.4", "New"},
    {"Icom:IC-775", 330, "0.4", "Untested"},
    {"Icom:IC-781", 331, "0.4", "New"},
    {"Icom:IC-821H", 334, "0.4", "Alpha"},
    {"Icom:IC-970", 335, "0.4", "Untested"},
    {"Icom:IC-R10", 336, "0.4", "Untested"},
    {"Icom:IC-R71", 337, "0.4", "Untested"},
    {"Icom:IC-R72", 338, "0.4", "Untested"},
    {"Icom:IC-R75", 339, "0.4", "Beta"},
    {"Icom:IC-R7000", 340, "0.4.0", "Alpha"},
    {"Icom:IC-R7100", 341, "0.4.0", "Untested"},
    {"Icom:ICR-8500", 342, "0.4.1", "Beta"},
    {"Icom:IC-R9000", 343, "0.4", "Untested"},
    {"Icom:IC-910", 344, "0.4", "Alpha"},
    {"Icom:IC-78", 345, "0.4", "Untested"},
    {"Icom:IC-746PRO", 346, "0.4", "New"},
    {"Icom:IC-756PROII", 347, "0.4", "Alpha"},
    {"Ten-Tec:Omni_V1_Plus", 351, "0.1", "Alpha"},
    {"Optoelectronics:OptoScan535", 352, "0.3", "Beta"},
    {"Optoelectronics:OptoScan456", 353, "0.3", "Beta"},
    {"Icom:IC ID-1", 354, "0.4", "Untested"},
    {"Icom:IC-703", 355, "0.4", "Untested"},
    {"Icom:IC-7800", 356, "0.4", "New"},
    {"Icom:IC-756PROIII", 357, "0.4", "New"},
    {"Icom:IC-R20", 358, "0.4", "Untested"},
    {"Icom:IC-7000", 360, "0.4", "New"},
    {"Icom:IC-PCR1000", 401, "0.4", "Alpha"},
    {"Icom:IC-PCR100", 402, "0.4", "Untested"},
    {"AOR:AR8200", 501, "0.4", "Alpha"},
    {"AOR:AR8000", 502, "0.4", "Untested"},
    {"AOR:AR7030", 503, "0.4", "Beta"},
    {"AOR:AR5000", 504, "0.4", "Beta"},
    {"AOR:AR3030", 505, "0.4", "Untested"},
    {"AOR:AR3000A", 506, "0.5", "Beta"},
    {"AOR:AR2700", 508, "0.4", "Untested"},
    {"AOR:AR8600", 513, "0.4", "Alpha"},
    {"AOR:AR5000A", 514, "0.4", "Alpha"},
    {"JRC:NRD-535D", 606, "0.6", "Stable"},
    {"JRC:NRD-545-DSP", 607, "0.6", "Beta"},
    {"Uniden:BC245xlt", 802, "0.2", "Untested"},
    {"Uniden:BC895xlt", 803, "0.2", "Untested"},
    {"Drake:R-8A", 902, "0.5", "Beta"},
    {"Drake:R-8B", 903, "0.5", "Untested"},
    {"Lowe:HF-235", 1004, "0.3", "Alpha"},
    {"Racal:RA6790/GM", 1103, "0.1", "Untested"},
    {"Watkins-Johnson:WJ-8888", 1204, "0.2", "Untested"},
    {"Skanti:TRP8000", 1402, "0.2", "Untested"},
    {"Winradio:WR-G303", 1508, "0.2", "Beta"},
    {"Winradio:WR-G313", 1509, "0.1", "Beta"},
    {"Ten-Tec:TT-550", 1601, "0.2", "Beta"},
    {"Ten-Tec:TT-538 Jupiter", 1602, "0.3", "Alpha"},
    {"Ten-Tec:RX-320", 1603, "0.3", "Beta"},
    {"Ten-Tec:RX-340", 1604, "0.1", "Untested"},
    {"Ten-Tec:RX-350", 1605, "0.1", "Untested"},
    {"Ten-Tec:TT-516-Argonaut", 1607, "0.1", "Untested"},
    {"Ten-Tec:TT-565-Orion", 1608, "0.3", "Beta"},
    {"Alinco:DX-77", 1701, "0.7", "Beta"},
    {"Kachina:505DSP", 1801, "0.3", "Alpha"},
    {"Microtune:4937-D15", 2101, "0.2.1", "Untested"},
    {"Microtune:4702-DTS", 2102, "0.2.1", "Untested"},
    {"TAPR:DSP-10", 2201, "0.2", "Alpha"},
    {"Flex-Radio:SDR-1000", 2301, "0.2", "New"},
    {"RFT:EKD-500", 2401, "0.4", "Alpha"},
    {"Elektor:DRM RX 03/04", 2501, "0.4", "Beta"},
    {"SAT-Schneider:DRT1", 2502, "0.2", "Beta"},
    {"Coding-Technologies:DWT", 2503, "0.1", "Alpha"},
};

}  // namespace

// Rebuilds the list from the table and can be called again: the list is emptied first, so a second
// call does not append the rows twice. References to entries taken before the call do not survive
// it.
void InitRigList() {
    RigList.clear();
    // Room for the full table at once instead of repeated growth while it is filled.
    RigList.reserve(std::size(Rows));
    for (const Row& R : Rows) {
        // The size before the push is the position the new entry will get: the first row gets 0
        // with model number 1, the second gets 1 with model number 101. The braces fill the entry
        // by position, so their order must follow its members.
        RigList.push_back({static_cast<int32_t>(RigList.size()), R.ModelNumber, R.Description,
                           R.BackendVersion, R.Status});
    }
    // The last valid position, not the count. The cast comes before the subtraction, which is
    // therefore signed.
    RigListLast = static_cast<int32_t>(RigList.size()) - 1;
}

// A linear search over the list as it stands now, not over the table. An unknown number, or a list
// still empty, gives an empty string, which no row has as its description.
std::string GetRigName(int32_t ModelNumber) {
    for (const RigListEntry& E : RigList)
        if (E.ModelNumber == ModelNumber) return E.Description;
    return {};
}

}  // namespace modRigList
