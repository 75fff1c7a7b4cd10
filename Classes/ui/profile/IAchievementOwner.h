#pragma once
// The achievements screen as its category cells and achievement rows see it: a pressed category
// and a pressed get-reward button go to it. The cells and rows load the screen's frame sheet.

class CMyAchieveButtonLayer;
class CMyAchieveItemButtonLayer;

class IAchievementOwner {
public:
  static constexpr const char* SHEET = "ccbi/growth.plist";
  virtual ~IAchievementOwner() = default;
  virtual void onAchieveSelected(CMyAchieveButtonLayer* category) = 0;
  virtual void onGetRewardClicked(CMyAchieveItemButtonLayer* row) = 0;
};
