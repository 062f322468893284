#include "server/rank_query.hpp"

#include <algorithm>
#include <map>

#include "server/board_period.hpp"

namespace games {

namespace {

std::vector<RankedRow> RowsOf(const SqlRows& rows) {
    std::vector<RankedRow> out;
    for (std::size_t r = 0; r < rows.Size(); ++r)
        out.push_back({0, rows.Text(r, 0), rows.Text(r, 1), rows.Int(r, 2)});
    return out;
}

const char* const ROW_SELECT =
    "SELECT b.player, a.name, b.score FROM board_scores b JOIN accounts a ON a.id = b.player";
// "+b.bucket >= 0" keeps the entries that count without letting a planner walk the bucket index for
// it: every entry but a few counts, and the score index already gives the order the query asks for.

}  // namespace

std::int64_t RankQuery::RankOf(DatabaseSession& session, const std::string& period, std::int64_t score) {
    const std::int64_t bucket = ScoreBucket(score);
    const SqlRows above =
        session.Query("SELECT COALESCE(SUM(entries), 0) FROM bucket_counts WHERE period = $1 AND bucket > $2",
                      {period, bucket});
    const SqlRows inside =
        session.Query("SELECT COUNT(*) FROM board_scores WHERE period = $1 AND bucket = $2 AND score > $3",
                      {period, bucket, score});
    return 1 + above.Int(0, 0) + inside.Int(0, 0);
}

BoardView RankQuery::Read(DatabaseSession& session, const std::string& period,
                          const std::optional<std::string>& player) {
    BoardView view;
    view.top = RowsOf(
        session.Query(std::string(ROW_SELECT) +
                          " WHERE b.period = $1 AND +b.bucket >= 0 ORDER BY b.score DESC, b.player LIMIT $2",
                      {period, std::int64_t{TOP}}));
    for (std::size_t i = 0; i < view.top.size(); ++i)
        view.top[i].rank = i > 0 && view.top[i].score == view.top[i - 1].score
                               ? view.top[i - 1].rank
                               : static_cast<std::int64_t>(i) + 1;
    if (!player) return view;
    const SqlRows mine =
        session.Query(std::string(ROW_SELECT) + " WHERE b.period = $1 AND b.player = $2 AND +b.bucket >= 0",
                      {period, *player});
    if (mine.Empty()) return view;
    RankedRow me = RowsOf(mine).front();
    me.rank = RankOf(session, period, me.score);
    view.me = me;

    // Ordered best first by (score desc, player asc): the neighbours are the nearest entries either side.
    const SqlParams at{period, me.score, me.player, std::int64_t{AROUND}};
    auto above = RowsOf(session.Query(
        std::string(ROW_SELECT) + " WHERE b.period = $1 AND +b.bucket >= 0 AND b.score = $2 AND b.player < $3"
                                  " ORDER BY b.player DESC LIMIT $4",
        at));
    if (static_cast<int>(above.size()) < AROUND) {
        auto higher = RowsOf(
            session.Query(std::string(ROW_SELECT) + " WHERE b.period = $1 AND +b.bucket >= 0 AND b.score > $2"
                                                    " ORDER BY b.score ASC, b.player DESC LIMIT $3",
                          {period, me.score, std::int64_t{AROUND - static_cast<int>(above.size())}}));
        above.insert(above.end(), higher.begin(), higher.end());
    }
    auto below = RowsOf(session.Query(
        std::string(ROW_SELECT) + " WHERE b.period = $1 AND +b.bucket >= 0 AND b.score = $2 AND b.player > $3"
                                  " ORDER BY b.player ASC LIMIT $4",
        at));
    if (static_cast<int>(below.size()) < AROUND) {
        auto lower = RowsOf(
            session.Query(std::string(ROW_SELECT) + " WHERE b.period = $1 AND +b.bucket >= 0 AND b.score < $2"
                                                    " ORDER BY b.score DESC, b.player ASC LIMIT $3",
                          {period, me.score, std::int64_t{AROUND - static_cast<int>(below.size())}}));
        below.insert(below.end(), lower.begin(), lower.end());
    }
    std::reverse(above.begin(), above.end());
    view.around = above;
    view.around.push_back(me);
    view.around.insert(view.around.end(), below.begin(), below.end());
    // The neighbours' ranks follow from the player's: every entry with a score between a neighbour's
    // and the player's lies between them, so inside the window, and only the ties of each score need
    // counting (a short range of one bucket), never the whole board above.
    const auto ties = [&](std::int64_t score) {
        return session
            .Query("SELECT COUNT(*) FROM board_scores WHERE period = $1 AND bucket = $2 AND score = $3",
                   {period, ScoreBucket(score), score})
            .Int(0, 0);
    };
    const auto between = [&](std::int64_t low, std::int64_t high) {
        return std::count_if(view.around.begin(), view.around.end(),
                             [&](const RankedRow& r) { return r.score > low && r.score < high; });
    };
    std::optional<std::int64_t> myTies;
    std::map<std::int64_t, std::int64_t> rankOfScore{{me.score, me.rank}};
    for (RankedRow& row : view.around) {
        auto known = rankOfScore.find(row.score);
        if (known == rankOfScore.end()) {
            const std::int64_t rank = row.score > me.score
                                          ? me.rank - ties(row.score) - between(me.score, row.score)
                                          : me.rank + (myTies ? *myTies : *(myTies = ties(me.score))) +
                                                between(row.score, me.score);
            known = rankOfScore.emplace(row.score, rank).first;
        }
        row.rank = known->second;
    }
    return view;
}

}  // namespace games
